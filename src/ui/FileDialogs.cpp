#include "ui/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "ui/m_Link.h"

bool TFileDialog::Execute(QWidget* parent) {
    std::optional<QString> chosen = Chooser ? Chooser(*this) : ShowModal(parent);
    if (!chosen || chosen->isEmpty()) return false;
    QString name = *chosen;
    // The name as typed may lack the extension; the dialog adds the default.
    if (!DefaultExt.isEmpty() && ExtractFileExt(QFileInfo(name).fileName().toStdString()).empty()) {
        name += QLatin1Char('.') + DefaultExt;
    }
    FileName = name;
    return true;
}

std::optional<QString> TFileDialog::ShowModal(QWidget* parent) const {
    QFileDialog dialog(parent);
    dialog.setNameFilter(Filter);
    // Qt's own dialog everywhere: it applies the default suffix before it
    // asks about overwriting, so the prompt always sees the final name.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!FileName.isEmpty()) dialog.setDirectory(QFileInfo(FileName).absolutePath());
    if (Kind == TKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(DefaultExt);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
