// A folder picker: a file dialog that shows and returns folders only.
#pragma once

#include <QFileDialog>

class wgFolderDialog : public QFileDialog {
    Q_OBJECT

public:
    wgFolderDialog(const QString& initialFolder, const QString& title, QFileDialog::Options flags,
                   QWidget* parent = nullptr);

    // The chosen folder, ending in its separator; empty when none.
    QString GetFolderPath() const;
};
