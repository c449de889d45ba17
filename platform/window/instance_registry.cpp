// The one-copy-per-class registry on abstract Unix sockets. The socket name is a hash of the class
// text and the game's folder (and the user id), never the text itself, so a script's class name
// cannot shape the name.
#include "platform/window/instance_registry.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/os/path.h"

namespace platform {
namespace {

constexpr char kRaise = 'R';
constexpr char kQuery = 'Q';

struct Registry {
  std::map<std::string, int, std::less<>> held;  // class text -> listening socket
  RaiseHandler handler = nullptr;
  std::string scope;
  std::string game;  // set by a test; else the program folder
};

// ENGINE_INSTANCE_SCOPE keeps programs started side by side by test runs from finding each other.
Registry& registry() {
  static Registry r = [] {
    Registry fresh;
    if (const char* scope = std::getenv("ENGINE_INSTANCE_SCOPE")) fresh.scope = scope;
    return fresh;
  }();
  return r;
}

uint64_t hashText(std::string_view text) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a, 64 bits
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h;
}

socklen_t fillAddress(std::string_view className, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string name = registryName(className);
  // Abstract name: a leading NUL, then the bytes; the length, not a terminator, ends it.
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

int connectTo(std::string_view className) {
  sockaddr_un addr;
  const socklen_t len = fillAddress(className, addr);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void answer(int listenFd, const std::string& className) {
  for (;;) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    // Only a copy run by the same user may bring this one to the front.
    ucred cred{};
    socklen_t credLen = sizeof cred;
    const bool sameUser = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) == 0 && cred.uid == getuid();
    pollfd p{fd, POLLIN, 0};
    char request = 0;
    if (sameUser && poll(&p, 1, 200) > 0 && read(fd, &request, 1) == 1 && request == kRaise &&
        registry().handler)
      registry().handler(className);
    close(fd);
  }
}

}  // namespace

void setRegistryScope(std::string_view scope) { registry().scope = std::string(scope); }

void setRegistryGame(std::string_view folder) { registry().game = std::string(folder); }

std::string registryGame() {
  const std::string folder = registry().game.empty() ? toOsPath(programFolder()) : registry().game;
  if (folder.empty()) return folder;
  // One folder reached by two paths is one game.
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
  if (ec) canonical = std::filesystem::path(folder).lexically_normal();
  if (!canonical.has_filename()) canonical = canonical.parent_path();  // "a/b/" and "a/b" alike
  return canonical.string();
}

std::string registryName(std::string_view className) {
  const std::string& scope = registry().scope;
  // Two games in two folders may share a class (the engine's default title): the folder keeps them
  // apart, while the game, its settings tool and its launcher, all in that folder, still meet.
  std::string key = registryGame() + '\n' + std::string(className);
  if (!scope.empty()) key = scope + '\n' + key;
  const uint64_t hash = hashText(key);
  char name[64];
  std::snprintf(name, sizeof name, "script-engine.%u.%016llx", static_cast<unsigned>(getuid()),
                static_cast<unsigned long long>(hash));
  return name;
}

bool claimClass(std::string_view className) {
  Registry& r = registry();
  if (r.held.count(className)) return true;
  sockaddr_un addr;
  const socklen_t len = fillAddress(className, addr);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return false;
  }
  r.held.emplace(std::string(className), fd);
  return true;
}

void releaseClass(std::string_view className) {
  Registry& r = registry();
  auto it = r.held.find(className);
  if (it == r.held.end()) return;
  close(it->second);
  r.held.erase(it);
}

bool holdsClass(std::string_view className) { return registry().held.count(className) != 0; }

bool contactOtherCopy(std::string_view className, bool raise) {
  if (holdsClass(className)) return false;
  int fd = connectTo(className);
  if (fd < 0) return false;
  const char request = raise ? kRaise : kQuery;
  ssize_t ignored = write(fd, &request, 1);
  (void)ignored;
  close(fd);
  return true;
}

void setRaiseHandler(RaiseHandler handler) { registry().handler = handler; }

void serviceRegistry() {
  for (auto& [name, fd] : registry().held) answer(fd, name);
}

}  // namespace platform
