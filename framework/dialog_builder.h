// Turns a dialog template into windows at absolute positions. Dialog units
// convert with the handheld's metrics (a 161-unit page is 240 pixels wide)
// times the display scale; a control never gets less than the toolkit needs
// to show its text.
#pragma once

#include <wx/font.h>
#include <wx/window.h>

#include <functional>
#include <map>
#include <string>

#include "resources/dialog_templates.h"

namespace korvane::ui {

wxPoint DialogUnitsToPixels(int x, int y);
wxSize DialogSizeToPixels(int w, int h);

// The template's font ("Tahoma" 8 unless it says otherwise) at the display
// scale.
wxFont TemplateFont(const DialogTemplate& t);

// Makes the control of one template id in a kind of the page's own (its
// list or tree) where the template names a plain one: given the parent, the
// id and the template rectangle in pixels.
using ControlMaker =
    std::function<wxWindow*(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)>;
using ControlMakers = std::map<int, ControlMaker>;

// Creates every control of `t` as a child of `parent`, in the template's
// font, those named in `makers` by their maker; returns them by template id
// (decorations without an id are not listed).
std::map<int, wxWindow*> BuildDialogControls(wxWindow* parent, const DialogTemplate& t,
                                             const ControlMakers& makers = {});

// The label of the built control `id` ("" when it is missing or has no
// label), and setting it (nothing when it is missing).
std::wstring ControlLabel(const std::map<int, wxWindow*>& controls, int id);
void SetControlLabel(const std::map<int, wxWindow*>& controls, int id, const std::wstring& text);

// Puts `text` into a label of a built template; a label two lines high or
// more wraps it at its width, as the template meant.
void SetTemplateLabel(wxWindow* control, const wxString& text);
// The text of such a label on one line, as it was put in.
std::wstring TemplateLabelText(const wxWindow* control);

// Gives a built control another font (a bold title) and makes it large
// enough for its text in that font.
void SetTemplateFont(wxWindow* control, const wxFont& font);

// What `control` needs to show its text in its own font. The toolkit takes
// a new font into its widget only later, so a label's text is measured in
// the font itself and a check box's box on a probe of its kind.
wxSize TextNeed(wxWindow* control);

// Gives a control's text a smaller font, from its parent's down, until it
// fits `width` pixels (or cannot get smaller); returns the width it needs.
int FitTextToWidth(wxWindow* control, int width);

// The lowest edge of `parent`'s controls, in pixels.
int ControlsBottom(const wxWindow* parent);

}  // namespace korvane::ui
