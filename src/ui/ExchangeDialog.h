// The dialogs of File > Export and File > Import > "CAD or GIS file...":
// the file (its extension gives the format: DXF, GeoPackage, Shapefile,
// GeoJSON, KML or CSV), the CRS of the points, the layer; then the export or
// import itself, on a thread of its own with its progress and Cancel, so the
// window keeps answering through a million points. The messages are the
// command line's, from the same core, but they name the dialog's own boxes
// where the command line names its options.
#pragma once

#include "coords/CrdEngine.h"
#include "exchange/PointExchange.h"
#include "records/TextFile.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <string>

class CrsBox;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

class ExchangeDialog : public QDialog {
    Q_OBJECT
public:
    ~ExchangeDialog() override;

    // The CRS box starts from the last CRS the settings keep; then the
    // dialog modally (through dialogs()). Accepted once the file has been
    // written or read; Rejected when the user cancelled, before or during
    // the work (nothing is then written, nothing said). A failure is shown
    // and the dialog stays open, its entries kept, to be corrected.
    int execute();

    // The file as typed or chosen; empty for none.
    QString path() const;
    // The work runs: the entries are locked, Cancel stops it.
    bool isBusy() const { return worker_ != nullptr; }

    QLineEdit* fileEdit() const { return fileEdit_; }
    QPushButton* browseButton() const { return browseButton_; }
    QLabel* formatLabel() const { return formatLabel_; }
    CrsBox* crsBox() const { return crsBox_; }
    QLineEdit* layerEdit() const { return layerEdit_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

Q_SIGNALS:
    // From the worker: points done of all.
    void progressChanged(quint64 done, quint64 total);

public Q_SLOTS:
    void reject() override;

protected:
    ExchangeDialog(bool exporting, QWidget* parent);

    // Asks for the file in the save or open dialog.
    virtual void browse() = 0;
    // In the user-interface thread before the work begins: checks the
    // entries beyond what the core checks and takes them into the members
    // the work reads (the work touches no widget). False after the message,
    // or when the user chose not to go on.
    virtual bool checkEntries() = 0;
    // The work, on the worker thread: true when done.
    virtual bool work(const ExchangeProgress& progress) = 0;

    // The box's layout, for the rows that only one of the dialogs has.
    QGridLayout* grid() const { return grid_; }
    // The format the file's extension gives; false when it gives none.
    bool formatOfPath(ExchangeFormat& format) const;
    // The CRS box's code, checked as the command line checks --crs (a code
    // of PROJ's database, projected, in metres or US survey feet): false
    // after the message. Empty is no CRS, and passes.
    bool checkCrs(std::string& code);
    // The file dialogs' list of formats, `all` first when given.
    static QString formatFilter(const QString& all);
    // The extension (without its dot) of the format the file has now, for a
    // name typed in the file dialog without one.
    QString currentExtension() const;

    void closeEvent(QCloseEvent* event) override;

private:
    void entriesChanged();
    void start();
    void showProgress(quint64 done, quint64 total);
    void workFinished();
    void setBusy(bool busy);

    QGridLayout* grid_ = nullptr;
    QLineEdit* fileEdit_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QLabel* formatLabel_ = nullptr;
    CrsBox* crsBox_ = nullptr;
    QLineEdit* layerEdit_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

    QThread* worker_ = nullptr;
    // The CRS of the work, as PROJ spells its code ("EPSG:26915" for "epsg:26915").
    QString crsUsed_;
    std::atomic<bool> cancelAsked_{false};
    bool succeeded_ = false;
    bool cancelled_ = false;
    bool outOfMemory_ = false;
};

// File > Export > "CAD or GIS file...": the points of a coordinate window.
class ExportExchangeDialog final : public ExchangeDialog {
    Q_OBJECT
public:
    explicit ExportExchangeDialog(QWidget* parent = nullptr);

    // The points to write, read from the window's lines, and the window's
    // name; set before execute(). The dialog keeps them until the next use.
    CCrdEngine points;
    void setSource(const QString& windowName);
    // Proposes `folder`/`name` with the extension of the format used last
    // (DXF at first).
    void proposeFile(const QString& folder, const QString& name);

    QLabel* pointsLabel() const { return pointsLabel_; }

protected:
    void browse() override;
    bool checkEntries() override;
    bool work(const ExchangeProgress& progress) override;

private:
    QLabel* pointsLabel_ = nullptr;
    std::string target_;
    ExportOptions options_;
    // The file the save dialog chose: it has asked about replacing it.
    QString confirmedPath_;
    QString lastExtension_ = QStringLiteral("dxf");
};

// File > Import > "CAD or GIS file...": a new coordinate window's points,
// their ids and descriptions from the fields named (else from fields named
// like them, as the command line's --id-field and --description-field).
class ImportExchangeDialog final : public ExchangeDialog {
    Q_OBJECT
public:
    explicit ImportExchangeDialog(QWidget* parent = nullptr);

    // Where the open dialog starts when no file is given yet.
    QString startFolder;

    // After Accepted: the points read, as coordinate file lines.
    TextLines lines;

    QLineEdit* idFieldEdit() const { return idFieldEdit_; }
    QLineEdit* descriptionFieldEdit() const { return descriptionFieldEdit_; }
    QCheckBox* verticesCheck() const { return verticesCheck_; }

protected:
    void browse() override;
    bool checkEntries() override;
    bool work(const ExchangeProgress& progress) override;

private:
    QLineEdit* idFieldEdit_ = nullptr;
    QLineEdit* descriptionFieldEdit_ = nullptr;
    QCheckBox* verticesCheck_ = nullptr;
    std::string source_;
    ImportOptions options_;
};

// The dialogs of the main window that `near` belongs to, made on first use.
ExportExchangeDialog& exportExchangeDialog(QWidget* near);
ImportExchangeDialog& importExchangeDialog(QWidget* near);
