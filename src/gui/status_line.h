#pragma once
// The status line: one unobtrusive line with the last data-service request of each view (when it
// ran, how long it took, whether it failed). A failure names the service URL (without any user
// name, password or query), never the key.

#include <QLabel>
#include <array>
#include <optional>
#include <string>

#include "queries/service_log.h"

namespace tenlevel {

class StatusLine : public QLabel {
 public:
  // Becomes the program's service-call observer until destroyed. GUI thread.
  StatusLine(QWidget* parent, std::string serviceUrl);
  ~StatusLine() override;

  // Records `call` as its view's last request and redraws. GUI thread.
  void Show(const ServiceCall& call);

 private:
  std::string serviceUrl_;
  std::array<std::optional<ServiceCall>, static_cast<size_t>(View::kCount)> last_{};
};

}  // namespace tenlevel
