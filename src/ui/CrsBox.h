// A box for the coordinate reference system of a CAD or GIS file. What is
// typed searches PROJ's database as it is typed: the start of a code
// ("26915", "EPSG:269") or words of a name ("utm 15n nad83"). Picking a match
// puts its code into the box, and the name of the CRS whose code is there
// shows below it.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class CrsBox : public QWidget {
    Q_OBJECT
public:
    // The most matches listed; a last line says when there are more.
    static constexpr int MatchLimit = 50;

    explicit CrsBox(QWidget* parent = nullptr);

    // The text of the box, blanks cut: a code such as "EPSG:26915", or empty
    // for no CRS. Whether it names one is for LookUpCrs to say.
    QString code() const;
    // Puts a code (or any text) into the box and searches for it.
    void setCode(const QString& code);
    // What the line below says while the box is empty.
    void setEmptyText(const QString& text);

    QLineEdit* edit() const { return edit_; }
    QListWidget* matchList() const { return matchList_; }
    QLabel* nameLabel() const { return nameLabel_; }

Q_SIGNALS:
    void codeChanged(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    void pick(QListWidgetItem* item);
    void describe();

    QLineEdit* edit_ = nullptr;
    QListWidget* matchList_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QString emptyText_;
};
