#pragma once

#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
// A parent for alerts that lays them out over its whole area, as the browser does, drawn in the
// browser's look.
class AlertHost : public juce::Component
{
public:
    AlertHost()
    {
        setLookAndFeel(&look);
        setSize(1000, 600);
        setVisible(true);
    }
    ~AlertHost() override { setLookAndFeel(nullptr); }

    void resized() override { alerts.layoutAlerts(getLocalBounds()); }

    TKJuce_UPB_LookAndFeel look;
    TKJuce_UPB_AlertManager alerts{*this};
};
} // namespace test
