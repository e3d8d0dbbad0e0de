// The libcurl set-up both request paths share.

#include "web/curl_transfer.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "runtime/worker_context.h"
#include "web/url.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

size_t OnHeaderLine(char* data, size_t size, size_t count, void* userData) {
  auto* reply = static_cast<CurlReply*>(userData);
  size_t length = size * count;
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    reply->headerBlock.clear();
    reply->body.clear();
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) return length;
  if (reply->headerBlock.size() + line.size() + 2 > kMaxReplyBytes) return 0;
  if (!reply->headerBlock.empty()) reply->headerBlock += "\r\n";
  reply->headerBlock += line;
  return length;
}

size_t OnBodyBytes(char* data, size_t size, size_t count, void* userData) {
  auto* reply = static_cast<CurlReply*>(userData);
  size_t length = size * count;
  if (length > kMaxReplyBytes - reply->body.size()) return 0;  // over the cap: abort
  reply->body.append(data, length);
  return length;
}

// Called by libcurl at least once a second during the transfer, on the calling thread.
int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  SafePoint();
  return CurrentStopToken().stop_requested() ? 1 : 0;
}

}  // namespace

bool AppendHeaderLine(HeaderList& list, const std::string& line) {
  curl_slist* grown = Curl().slistAppend(list.get(), line.c_str());
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

std::string WithoutLineBreaks(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != '\r' && c != '\n' && c != '\0') kept += c;
  }
  return kept;
}

void SetSharedOptions(CURL* curl, CurlReply& reply, bool secure, bool followRedirects,
                      const ProxyRoute& route) {
  CurlSetOption(curl, CURLOPT_NOSIGNAL, 1L);
  CurlSetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  CurlSetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  CurlSetOption(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
  CurlSetOption(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  CurlSetOption(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  CurlSetOption(curl, CURLOPT_PATH_AS_IS, 1L);
  // The route is decided once, by ChooseProxy: libcurl must not read the environment again, so
  // the proxy is always set ("" is direct) and its own no-proxy list is always empty.
  CurlSetOption(curl, CURLOPT_PROXY, route.proxy.c_str());  // libcurl keeps its own copy
  CurlSetOption(curl, CURLOPT_NOPROXY, "");
  CurlSetOption(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  reply.viaProxy = route.viaProxy();

  CurlSetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  CurlSetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // The extra bundle adds to the system's: libcurl keeps its default CA directory beside it.
  std::string caFile = WebCaFile();
  if (!caFile.empty()) CurlSetOption(curl, CURLOPT_CAINFO, caFile.c_str());

  reply.errorText[0] = '\0';
  CurlSetOption(curl, CURLOPT_ERRORBUFFER, reply.errorText);
  CurlSetOption(curl, CURLOPT_NOPROGRESS, 0L);
  CurlSetOption(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  CurlSetOption(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  CurlSetOption(curl, CURLOPT_HEADERDATA, &reply);
  CurlSetOption(curl, CURLOPT_WRITEFUNCTION, OnBodyBytes);
  CurlSetOption(curl, CURLOPT_WRITEDATA, &reply);
}

WebOutcome TransferOutcome(CURL* curl, CURLcode code, const CurlReply& reply) {
  long status = 0;
  CurlGetInfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t micros = 0;
  CurlGetInfo(curl, CURLINFO_TOTAL_TIME_T, &micros);
  int seconds = static_cast<int>(std::max<curl_off_t>(1, (micros + 500000) / 1000000));

  TransferFacts facts;
  facts.viaProxy = reply.viaProxy;
  CurlGetInfo(curl, CURLINFO_HTTP_CONNECTCODE, &facts.connectStatus);
  CurlGetInfo(curl, CURLINFO_PROXY_ERROR, &facts.proxyError);
  facts.errorText = reply.errorText;
  // A redirect libcurl would not follow leaves the refused target as the effective URL.
  char* effectiveUrl = nullptr;
  if (code == CURLE_UNSUPPORTED_PROTOCOL && status >= 300 && status < 400 &&
      CurlGetInfo(curl, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK &&
      effectiveUrl != nullptr) {
    if (std::optional<UrlOrigin> target = OriginOf(effectiveUrl)) {
      facts.refusedRedirect = target->scheme + "://" + target->HostWithPort();
    }
  }
  return OutcomeOfTransfer(code, status, seconds, CurrentStopToken().stop_requested(), facts);
}

void CapAnnouncedLength(CURL* curl) {
  CurlSetOption(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
}

}  // namespace tenlevel
