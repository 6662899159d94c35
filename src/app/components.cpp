// Loading the generation components on the background thread.
#include "app/components.h"

#include "ooxml/presentation.h"
#include "platform/freetype_measurer.h"

namespace velvane::app {

void _load_imports(LoadedComponents& c) {
    // The spreadsheet reader needs nothing loaded.
    c.set_workbooks_readable();

    // The presentation writer: its default template is parsed once here, so a fault in
    // it shows now rather than at the first generation.
    (void)ooxml::Presentation();

    // The swimlane renderer measures its labels with the system's fonts: finding them is
    // the slow part of its loading.
    (void)platform::system_text_measurer().text_width("Velvane", 12);
    c.swimlanes_module.bind(generate::Components::standard());
}

}  // namespace velvane::app
