#pragma once

#include "ui_core/DisplayStyle.h"
#include "ui_core/TextLabel.h"
#include "ui_core/TooltipDisplayPanel.h"
#include "ui_panels/ControlsPanelStyle.h"
#include "ui_panels/HorizontalStrip.h"
#include "ui_panels/StatusDetailsPanel.h"

// Style records of the strip, the tooltip line, the display tabs and the control panels, built
// from the current theme. Call again after a theme change and push them with setStyle.
namespace ui_panels
{
    ui_core::TextLabelStyle panelLabelStyle();
    StripStyle stripStyle();
    ui_core::TooltipPanelStyle tooltipPanelStyle();

    // The smoothing tab uses it as is; the scale tab replaces its valueFont by monoFont (15).
    ui_core::DisplayStyle displayStyle();
    ui_core::DisplayStyle scaleDisplayStyle();

    ControlsPanelStyle scaleControlsStyle();
    ControlsPanelStyle smoothingControlsStyle();

    // The figures that show while the pointer rests on the status line.
    StatusDetailsStyle statusDetailsStyle();
}
