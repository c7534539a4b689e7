#pragma once
// The icons and type names of the save dialog's files, from their names and
// kinds alone. Qt's own provider tells a file's type by reading its first
// bytes, on the program's own thread (Qt 6 asks the provider there, once per
// file listed) and under a lock the dialog's threads also take: one file
// whose read never returns (/proc/kmsg, a FIFO behind a link, a hung network
// share) froze the dialog, and with it the program, for good.
//
// Asked once per file listed, it looks each type's icon and name up only
// once (bench/window_bench.cpp, SaveDialogIcons, times it against Qt's own).

#include <QFileIconProvider>
#include <QHash>
#include <QMutex>

namespace lokra::ui {

class NameOnlyIcons : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    mutable QMutex Mutex;                  // Qt may ask from its own threads too
    mutable QHash<QString, QIcon> Themed;  // by type name
    mutable QHash<QString, QString> Comments;
};

}  // namespace lokra::ui
