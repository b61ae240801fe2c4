// Loads the GTK module (gtk_module_linux.h) on first use.
#pragma once

#include "base/error.h"
#include "desktop/gtk_module_linux.h"

namespace kestrum {

// The module's table, loaded once and kept for the life of the process: from
// beside the executable, else from where the build put it (the tests run
// from folders of their own). Fails with the loader's reason, also when the
// module was built for another version of its table.
Result<const gtk::Module*> gtkModule();

}  // namespace kestrum
