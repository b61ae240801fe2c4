// What the route tests that call the request gate in-process share: a
// command posted as the page posts it, and a listed demo's ID by its name.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "library/sources.h"
#include "service/app.h"

namespace kestrum::testing {

// POSTs `body` to `path` through the app's gate with its own host and key:
// the status and the body.
inline std::pair<int, std::string> postToGate(App& app, const std::string& path, const std::string& body) {
  GateRequest request;
  request.method = "POST";
  request.path = path;
  request.host = app.host;
  request.key = app.key;
  request.body = body;
  const GateAnswer answer = app.handle(request);
  return {answer.status, answer.body};
}

// The ID the listing of `folder` gives the demo called `name`, or "".
inline std::string listedID(const std::filesystem::path& folder, const std::string& name) {
  const auto sources = listSources(folder.string());
  if (!sources) return "";
  for (const Source& source : *sources) {
    if (source.Name == name) return source.ID.text();
  }
  return "";
}

}  // namespace kestrum::testing
