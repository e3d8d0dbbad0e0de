/*
 * Builds a data-service form body and POSTs it. Each field becomes "&name=value" with its value
 * percent-encoded, and the access key is appended last. The reply comes back as text, with the
 * request's outcome beside it.
 */
#include "queries/service_request.h"

#include "text/text.h"
#include "web/url.h"
#include "web/web_request.h"

namespace tenlevel {

std::string EncodeFormValue(std::string_view value) { return PercentEncode(value); }

std::string FormText(const FormFields& fields) {
  std::string text;
  for (const auto& [name, value] : fields) {
    // Every field starts with '&', the first one included, so an empty field list gives "".
    text += '&';
    text += name;
    text += '=';
    text += EncodeFormValue(value);
  }
  return text;
}

std::string ServiceBody(const FormFields& fields, const std::string& accessKey) {
  return FormText(fields) + "&key=" + EncodeFormValue(accessKey);
}

ServiceReply PostToService(const Settings& settings, const std::string& body) {
  ServiceReply reply;
  reply.text = BytesToText(WebRequest(settings.serviceUrl, 1, body, nullptr, nullptr, nullptr,
                                      nullptr, false, nullptr, {}, &reply.outcome));
  return reply;
}

}  // namespace tenlevel
