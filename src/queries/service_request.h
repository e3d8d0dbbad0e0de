#pragma once
// Building and sending a data-service request: a form body POSTed to the service base URL.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "web/web_outcome.h"

namespace tenlevel {

// Percent-encodes every byte outside 0-9 A-Z a-z - . _ ~, so typed text can never add or change a
// form field. A six-digit code comes out unchanged.
std::string EncodeFormValue(std::string_view value);

using FormFields = std::vector<std::pair<std::string_view, std::string_view>>;

// "&name=value" for each field in order, values encoded. No key.
std::string FormText(const FormFields& fields);

// The full body: FormText(fields) + "&key=" + the encoded access key.
std::string ServiceBody(const FormFields& fields, const std::string& accessKey);

// A data-service reply and what became of the request.
struct ServiceReply {
  std::string text;    // the reply body up to its first zero byte; "" when none arrived
  WebOutcome outcome;  // the HTTP status, or why no reply arrived
};

// POSTs `body` to the service base URL. Blocking; thread-safe; honours the calling worker's stop
// request.
ServiceReply PostToService(const Settings& settings, const std::string& body);

}  // namespace tenlevel
