#pragma once
// Building and sending a data-service request: a form body POSTed to the service base URL.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/settings.h"

namespace tenlevel {

// Percent-encodes every byte outside 0-9 A-Z a-z - . _ ~, so typed text can never add or change a
// form field. A six-digit code comes out unchanged.
std::string EncodeFormValue(std::string_view value);

using FormFields = std::vector<std::pair<std::string_view, std::string_view>>;

// "&name=value" for each field in order, values encoded. No key.
std::string FormText(const FormFields& fields);

// The full body: FormText(fields) + "&key=" + the encoded access key.
std::string ServiceBody(const FormFields& fields, const std::string& accessKey);

// POSTs `body` to the service base URL and returns the reply as text (its bytes up to the first
// zero byte); "" on any failure. Blocking; thread-safe; honours the calling worker's stop request.
// Every call is reported to the service-call observer (service_log.h).
std::string PostToService(const Settings& settings, const std::string& body);

}  // namespace tenlevel
