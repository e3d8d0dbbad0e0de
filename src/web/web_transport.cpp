// The process-wide choice of the transport that carries requests.

#include "web/web_transport.h"

#include <atomic>

namespace tenlevel {
namespace {

std::atomic<WebTransport*> installedTransport{nullptr};

}  // namespace

void SetWebTransport(WebTransport* transport) { installedTransport.store(transport); }

WebTransport* InstalledWebTransport() { return installedTransport.load(); }

}  // namespace tenlevel
