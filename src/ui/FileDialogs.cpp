#include "ui/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>

namespace {

// Large enough that the file list shows names, sizes, types and dates whole.
constexpr QSize kDialogSize(860, 520);

// Qt's dialog adds its default suffix only to a name without any dot, so
// "見積書_2024.12.13" would be taken as it is, and the overwrite prompt would
// ask about that name instead of the one written: the suffix goes on before
// the dialog's own checks.
class TQtFileDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1) {
            const QString withExt = WithDefaultExt(chosen.first(), defaultSuffix());
            if (withExt != chosen.first()) selectFile(QFileInfo(withExt).fileName());
        }
        QFileDialog::accept();
    }
};

}  // namespace

QString WithDefaultExt(const QString& name, const QString& ext) {
    if (ext.isEmpty() || QFileInfo(name).fileName().isEmpty()) return name;
    const QString suffix = QLatin1Char('.') + ext;
    if (name.endsWith(suffix, Qt::CaseInsensitive)) return name;
    return name + suffix;
}

bool TFileDialog::Execute(QWidget* parent) {
    std::optional<QString> chosen = Chooser ? Chooser(*this) : ShowModal(parent);
    if (!chosen || chosen->isEmpty()) return false;
    FileName = Kind == TKind::Save ? WithDefaultExt(*chosen, DefaultExt) : *chosen;
    return true;
}

std::optional<QString> TFileDialog::ShowModal(QWidget* parent) const {
    TQtFileDialog dialog(parent);
    dialog.resize(kDialogSize.boundedTo(parent != nullptr && parent->screen() != nullptr
                                            ? parent->screen()->availableSize()
                                            : kDialogSize));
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
        // The suggested name, in the folder set above.
        if (!FileName.isEmpty()) dialog.selectFile(QFileInfo(FileName).fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
