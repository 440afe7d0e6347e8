#pragma once
// The open and save dialogs of the main window. Only the filter, the default
// extension, the overwrite prompt and the chosen name matter to the program;
// a test answers the dialog through Chooser instead of a modal loop.

#include <QString>
#include <functional>
#include <optional>

class QWidget;

class TFileDialog {
  public:
    enum class TKind { Open, Save };
    explicit TFileDialog(TKind kind) : Kind(kind) {}

    const TKind Kind;
    QString Filter;      // Qt form: "Description (*.ext)"
    QString DefaultExt;  // without the dot; added to a name typed without one
    bool OverwritePrompt = false;
    QString FileName;  // the chosen name after Execute returned true

    // When set, called instead of showing the dialog: the chosen name, or
    // none for a cancelled dialog.
    std::function<std::optional<QString>(const TFileDialog&)> Chooser;

    // Shows the dialog modally; true when a name was chosen.
    bool Execute(QWidget* parent);

  private:
    std::optional<QString> ShowModal(QWidget* parent) const;
};
