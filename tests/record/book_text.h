#pragma once
// A ten-level reply of `code` as the service writes it, which the recorder stores typed.

#include <string>
#include <string_view>

namespace tenlevel::record {

inline std::string BookText(std::string_view code) {
  std::string book(code);
  book += ",N,10.00,10.10,10.60,9.90,10.50,11.00,9.00|";
  for (int i = 0; i < 10; ++i) book += (i > 0 ? ",10.4" : "10.4") + std::to_string(9 - i) + "/1";
  book += "[10.49/100]";
  for (int i = 0; i < 10; ++i) book += (i > 0 ? ",10.5" : "10.5") + std::to_string(i) + "/2";
  return book;
}

}  // namespace tenlevel::record
