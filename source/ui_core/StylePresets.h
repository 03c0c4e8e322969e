#pragma once

#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/NumberBox.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/StatusLine.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"

// Style records of the kit's widgets, built from the current theme. Call again after a theme
// change and push the results with each widget's setStyle.
namespace ui_core
{
    KnobStyle themedKnobStyle();
    TextEntryStyle themedTextEntryStyle();
    NumberBoxStyle themedNumberBoxStyle();
    InlineComboBoxStyle themedComboStyle();

    // The menu look shared by the logo menu and the editor's popup menus.
    MenuStyle themedMenuStyle();

    TextButtonStyle dialogButtonStyle();

    // The frozen view's status line over the plot, and its action button.
    StatusLineStyle statusLineStyle();
    TextEditorStyle dialogTextFieldStyle();

    IconButtonStyle transportButtonStyle();   // play and freeze
    IconButtonStyle saveButtonStyle();
    LogoButtonStyle logoStyle();
}
