/*
 * Sets up a file dialog that accepts one existing folder and hands its path back ready for a file
 * name to be appended.
 */
#include "widgets/wgfolderdialog.h"

wgFolderDialog::wgFolderDialog(const QString& initialFolder, const QString& title, QFileDialog::Options flags,
                               QWidget* parent)
    : QFileDialog(parent, title, initialFolder) {
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    setOptions(flags | QFileDialog::ShowDirsOnly);
    setDefaultSuffix(QString());
}

QString wgFolderDialog::GetFolderPath() const {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return {};
    QString path = chosen.first();
    // A root such as "/" already ends in the separator and is not given a second one.
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}
