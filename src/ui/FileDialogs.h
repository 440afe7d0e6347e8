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
    QString Filter;  // Qt form: "Description (*.ext)"
    // Without the dot; a name to save gets it unless it ends with it already
    // (in any case), also when the name holds other dots.
    QString DefaultExt;
    bool OverwritePrompt = false;
    // Before Execute: the file whose folder the dialog starts in (and, to
    // save, the name it suggests); after it returned true: the chosen name.
    QString FileName;

    // When set, called instead of showing the dialog: the chosen name, or
    // none for a cancelled dialog.
    std::function<std::optional<QString>(const TFileDialog&)> Chooser;

    // Shows the dialog modally; true when a name was chosen.
    bool Execute(QWidget* parent);

  private:
    std::optional<QString> ShowModal(QWidget* parent) const;
};

// `name` with ".ext" added unless it ends with it, letter case ignored.
QString WithDefaultExt(const QString& name, const QString& ext);
