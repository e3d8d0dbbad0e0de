#include "queries/service_request.h"

#include "app/text.h"
#include "web/web_request.h"

namespace tenlevel {

std::string EncodeFormValue(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string FormText(const FormFields& fields) {
  std::string text;
  for (const auto& [name, value] : fields) {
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
  reply.text = BytesToText(WebRequest(settings.serviceUrl, 1, body));
  reply.outcome = LastWebOutcome();
  return reply;
}

}  // namespace tenlevel
