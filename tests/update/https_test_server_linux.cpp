#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "https_test_server.h"
#include "temp_folder.h"

namespace kestrum::testing {
namespace {

class ChildServer final : public HttpsTestServer {
 public:
  ~ChildServer() override {
    if (input >= 0) close(input);
    if (output >= 0) close(output);
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  TempFolder folder;
  pid_t pid = -1;
  int input = -1;  // closing it ends the server
  int output = -1;
};

}  // namespace

std::unique_ptr<HttpsTestServer> startHttpsTestServer(std::string& whyNot) {
  auto server = std::make_unique<ChildServer>();
  server->root = server->folder / "www";
  server->cert = server->folder / "cert.pem";
  const std::filesystem::path key = server->folder / "key.pem";
  std::filesystem::create_directories(server->root);
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
      " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key.string() + "' -out '" + server->cert.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    whyNot = "openssl could not make the test certificate";
    return nullptr;
  }
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    whyNot = "no pipes";
    return nullptr;
  }
  server->pid = fork();
  if (server->pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    execlp("python3", "python3", KESTRUM_HTTPS_SERVER, server->cert.c_str(), key.c_str(),
           server->root.c_str(), nullptr);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  server->input = in[1];
  server->output = out[0];  // kept open: the server may still be writing
  // The server prints its port once it listens, or ends without a line.
  std::string line;
  char c = 0;
  while (line.size() < 16 && read(server->output, &c, 1) == 1 && c != '\n') line.push_back(c);
  server->port = std::atoi(line.c_str());
  if (server->port <= 0) {
    whyNot = "python3 " KESTRUM_HTTPS_SERVER " did not start";
    return nullptr;
  }
  return server;
}

}  // namespace kestrum::testing
