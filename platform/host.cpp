// Host queries through POSIX and Linux interfaces.
#include "platform/host.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/svcsys.h"
#include "platform/sysfile.h"

namespace plat {

std::string host_name() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string user_name() {
  // The password entry of the effective user; the login name as a fallback (e.g. in a
  // container without an entry for the user).
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
    return found->pw_name;
  if (const char* env = std::getenv("USER")) return env;
  return {};
}

std::int64_t process_id() { return static_cast<std::int64_t>(getpid()); }

std::optional<std::string> env_value(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

UnameTexts uname_texts() {
  struct utsname u {};
  if (uname(&u) != 0) return {};
  return {u.sysname, u.release, u.version, u.machine};
}

std::optional<std::array<std::uint8_t, 6>> first_mac_address() {
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::array<std::uint8_t, 6>> result;
  for (struct ifaddrs* a = list; a && !result; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
    if (a->ifa_flags & IFF_LOOPBACK) continue;
    const auto* ll = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
    if (ll->sll_halen != 6) continue;
    std::array<std::uint8_t, 6> mac{};
    bool nonzero = false;
    for (int i = 0; i < 6; ++i) {
      mac[i] = ll->sll_addr[i];
      nonzero = nonzero || mac[i] != 0;
    }
    if (nonzero) result = mac;
  }
  freeifaddrs(list);
  return result;
}

LocalTime local_time_now() {
  std::time_t now = std::time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday, t.tm_hour, t.tm_min, t.tm_sec};
}

void write_stdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 && errno == EPIPE) note_output_closed();  // nobody reads it now
}

bool access_ok(std::string_view path, bool read, bool write, bool execute) {
  int mode = (read ? R_OK : 0) | (write ? W_OK : 0) | (execute ? X_OK : 0);
  return ::access(std::string(path).c_str(), mode == 0 ? F_OK : mode) == 0;
}

bool is_executable_file(std::string_view path) {
  FileInfo info;
  std::string p(path);
  if (sys_stat(p, info) != 0 || !info.regular) return false;
  return ::access(p.c_str(), X_OK) == 0;
}

namespace {
// The private folders this process made and has not removed: each goes at the exit when empty.
// A folder is the process's own that made it, so the child of a fork (a test's death test) that
// exits leaves its parent's folders alone.
struct PrivateFolder {
  std::string path;
  pid_t maker = 0;
};
struct PrivateFolders {
  std::vector<PrivateFolder> made;
  bool exit_handler_set = false;
};
PrivateFolders& private_folders() {
  static PrivateFolders folders;
  return folders;
}
void remove_private_folders() {
  for (const PrivateFolder& f : private_folders().made) {
    if (f.maker != ::getpid()) continue;
    std::error_code ec;
    std::filesystem::remove(f.path, ec);  // only an empty folder goes
  }
}
}  // namespace

void remove_empty_folder(std::string_view path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec) && std::filesystem::remove(path, ec)) {
    // Gone now: the exit must not remove a folder of the same name made later by another run.
    std::erase_if(private_folders().made, [&](const PrivateFolder& f) { return f.path == path; });
  }
}

std::string make_private_folder(std::string_view parent) {
  std::string templ = std::string(parent);
  if (templ.empty()) templ = "/tmp";
  if (templ.back() != '/') templ += '/';
  templ += "marlinex-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) return "";
  PrivateFolders& folders = private_folders();
  if (!folders.exit_handler_set) {
    folders.exit_handler_set = true;
    std::atexit(remove_private_folders);
  }
  folders.made.push_back({templ, ::getpid()});
  return templ;
}

}  // namespace plat
