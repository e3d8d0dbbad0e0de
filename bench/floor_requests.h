#pragma once
// The floors the end-to-end figures are held against: bare libcurl requests with nothing of the
// program around them. Each carries the header lines that the program's requests of the same kind
// carry (the defaults of WebRequest for RawPost, of ComWebRequest for the kept-alive GETs and
// POSTs), so the floor and the program put the same bytes on the wire.

#include <string>
#include <vector>

namespace tenlevel {

// POSTs `body` to `url` on a new handle, so over a new connection, like the program's requests.
// Returns the reply body ("" on failure). Blocking.
std::string RawPost(const std::string& url, const std::string& body);

// GETs `url` `count` times in sequence over one kept-alive connection. Returns how many replies
// came back non-empty. Blocking.
int KeepAliveGets(const std::string& url, int count);

// GETs each of `urls` in order over one kept-alive connection. Returns how many replies came back
// non-empty. Blocking.
int KeepAliveGetAll(const std::vector<std::string>& urls);

// POSTs each of `bodies` to `url` in order over one kept-alive connection. Returns how many
// replies came back non-empty. Blocking.
int KeepAlivePosts(const std::string& url, const std::vector<std::string>& bodies);

}  // namespace tenlevel
