// The tests' way to the widgets the tabs keep to themselves: a friend of each tab and of
// the view-mode card, giving read access to the tab's widget record.
#pragma once

#include "app/configuration_tab.h"
#include "app/main_tab.h"
#include "app/ms_project_tab.h"

class QLabel;

namespace velvane::app {

struct TabProbe {
    static const MainTab::Widgets& widgets(const MainTab& tab) { return tab.ui_; }
    static const MsProjectTab::Widgets& widgets(const MsProjectTab& tab) { return tab.ui_; }
    static const ConfigurationTab::Widgets& widgets(const ConfigurationTab& tab) { return tab.ui_; }
    // The card's glyph, "○" or "●".
    static QLabel* glyph(const ModeCard& card) { return card.radio_; }
};

// The widgets of a tab, for a test to press and read.
template <class Tab>
const auto& probe(const Tab& tab) {
    return TabProbe::widgets(tab);
}

}  // namespace velvane::app
