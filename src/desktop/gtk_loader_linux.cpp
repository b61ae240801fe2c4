#include "desktop/gtk_loader_linux.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kestrum {
namespace {

constexpr char kModuleFile[] = "cs2-kestrum-gtk.so";

std::string besideExecutable() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (self.parent_path() / kModuleFile).string();
}

Result<const gtk::Module*> load() {
  std::string path = besideExecutable();
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) path = KESTRUM_GTK_MODULE_BUILT;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // never closed
  if (handle == nullptr) {
    const char* why = dlerror();
    return fail("the window module cannot be loaded: " + std::string(why != nullptr ? why : path));
  }
  auto entry = reinterpret_cast<gtk::Entry>(dlsym(handle, gtk::kEntryName));
  if (entry == nullptr) return fail("the window module " + path + " has no entry point");
  const gtk::Module* module = entry();
  if (module == nullptr || module->interface != gtk::kInterface) {
    return fail("the window module " + path + " was built for another version of the program");
  }
  return module;
}

}  // namespace

Result<const gtk::Module*> gtkModule() {
  // Loaded once; a failure is kept too, so the error box after a failed
  // window does not try again. Never destroyed: exit threads may still ask.
  static const auto* loaded = new Result<const gtk::Module*>(load());
  return *loaded;
}

}  // namespace kestrum
