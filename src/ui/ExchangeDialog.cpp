/*
 * Collects the file, CRS, layer and field names for a point export or import, then runs the job on
 * a worker thread while the dialog keeps answering. OK leads to start(), where the subclass's
 * checkEntries() copies the entries into plain members; work() then reads those members and no
 * widget. Progress comes back through a queued signal, and Cancel goes the other way as an atomic
 * flag read at each progress report. When the thread ends, workFinished() frees it and accepts,
 * closes or stays open. A non-null worker_ marks the dialog busy, so it changes before setBusy()
 * is called.
 */
#include "ExchangeDialog.h"

#include "Application.h"
#include "CrsBox.h"
#include "DialogButtons.h"
#include "OwnedDialog.h"
#include "Settings.h"
#include "UiDialogs.h"
#include "coords/CrdCommands.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

namespace {

// The formats as the file dialogs list them; the first extension is the one
// a name typed without any gets.
struct FormatPatterns {
    ExchangeFormat format;
    const char* patterns;
};
// A format added to the core needs a row here and its extension in ExtensionsText: formatFilter()
// builds its lists from these rows, and currentExtension() returns an empty string for a format
// without one.
constexpr FormatPatterns Patterns[] = {
    {ExchangeFormat::Dxf, "*.dxf *.DXF"},
    {ExchangeFormat::GeoPackage, "*.gpkg *.GPKG"},
    {ExchangeFormat::Shapefile, "*.shp *.SHP"},
    {ExchangeFormat::GeoJson, "*.geojson *.json *.GEOJSON *.JSON"},
    {ExchangeFormat::Kml, "*.kml *.KML"},
    {ExchangeFormat::Csv, "*.csv *.CSV"},
};

const char* const ExtensionsText = ".dxf, .gpkg, .shp, .geojson, .kml or .csv";
const char* const VerticesText = "Take the &vertices of lines and polygons as points too";

// The core's messages name these controls where the command line names its
// options: "choose one in the Layer box".
ExchangeChoiceNames dialogChoices()
{
    ExchangeChoiceNames names;
    names.format = "by the extension of its name";
    names.crs = "in the CRS box";
    names.layer = "in the Layer box";
    names.idField = "in the Id field box";
    // The ampersand marks the keyboard shortcut and is not part of what the user sees, so it is
    // taken out before the label is quoted in a message.
    names.vertices = "by ticking \"" + QString::fromLatin1(VerticesText).remove(QLatin1Char('&')).toStdString() + "\"";
    return names;
}

// File names go to the system as it spells them.
std::string pathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QLabel* rowCaption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The buddy receives the focus when the caption's shortcut is pressed; a caption without a
    // shortcut passes null.
    label->setBuddy(buddy);
    return label;
}

} // namespace

// ---------------------------------------------------------------- shared

ExchangeDialog::ExchangeDialog(bool exporting, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(exporting ? QStringLiteral("Export to a CAD or GIS File") : QStringLiteral("Import a CAD or GIS File"));
    setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(this);
    grid_ = new QGridLayout;
    // Column 1 holds the entries and takes the extra width. Row 0 is left free here for the
    // export's point count, and the import adds its own rows from 5 on.
    grid_->setColumnStretch(1, 1);
    column->addLayout(grid_, 1);

    fileEdit_ = new QLineEdit(this);
    fileEdit_->setObjectName(QStringLiteral("fileEdit"));
    fileEdit_->setMinimumWidth(fileEdit_->fontMetrics().averageCharWidth() * 60);
    browseButton_ = new QPushButton(QStringLiteral("&Browse..."), this);
    browseButton_->setObjectName(QStringLiteral("browseButton"));
    // Push buttons in a QDialog are auto-default, so without this Enter could press Browse instead
    // of OK.
    browseButton_->setAutoDefault(false);
    formatLabel_ = new QLabel(this);
    formatLabel_->setObjectName(QStringLiteral("formatLabel"));
    formatLabel_->setWordWrap(true);
    crsBox_ = new CrsBox(this);
    layerEdit_ = new QLineEdit(this);
    layerEdit_->setObjectName(QStringLiteral("layerEdit"));

    grid_->addWidget(rowCaption(QStringLiteral("&File:"), fileEdit_, this), 1, 0);
    grid_->addWidget(fileEdit_, 1, 1);
    grid_->addWidget(browseButton_, 1, 2);
    grid_->addWidget(rowCaption(QStringLiteral("Format:"), nullptr, this), 2, 0, Qt::AlignTop);
    grid_->addWidget(formatLabel_, 2, 1, 1, 2);
    // Level with the box's line, above its list of matches.
    QLabel* crsCaption = rowCaption(QStringLiteral("C&RS:"), crsBox_, this);
    crsCaption->setFixedHeight(crsBox_->edit()->sizeHint().height());
    grid_->addWidget(crsCaption, 3, 0, Qt::AlignTop);
    grid_->addWidget(crsBox_, 3, 1, 1, 2);
    grid_->addWidget(rowCaption(QStringLiteral("&Layer:"), layerEdit_, this), 4, 0);
    grid_->addWidget(layerEdit_, 4, 1, 1, 2);
    // Extra height goes to the CRS row, whose list of matches can use it; the other rows keep
    // their size.
    grid_->setRowStretch(3, 1);

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setFormat(QStringLiteral("%v of %m points"));
    // Shown while the work runs; its place is kept meanwhile, so that
    // nothing moves when it comes.
    QSizePolicy keep = progressBar_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    progressBar_->setSizePolicy(keep);
    column->addWidget(progressBar_);
    addOkCancelRow(this, column, okButton_, cancelButton_);
    connect(okButton_, &QPushButton::clicked, this, &ExchangeDialog::start);
    connect(cancelButton_, &QPushButton::clicked, this, &ExchangeDialog::reject);

    connect(fileEdit_, &QLineEdit::textChanged, this, &ExchangeDialog::entriesChanged);
    connect(browseButton_, &QPushButton::clicked, this, [this] { browse(); });
    // The signal is emitted on the worker thread, and widgets may be touched only in the
    // user-interface thread, so the call is queued to the dialog's own thread.
    connect(this, &ExchangeDialog::progressChanged, this, &ExchangeDialog::showProgress, Qt::QueuedConnection);
    // Comes last because it reaches entriesChanged(), which uses the format label, the OK button
    // and the bar created above.
    setBusy(false);
}

ExchangeDialog::~ExchangeDialog()
{
    if (worker_) {
        cancelAsked_ = true;
        worker_->wait();
        delete worker_;
    }
}

// The same dialog object serves one use after another, so the CRS, the format text and the result
// are brought up to date before it is shown.
int ExchangeDialog::execute()
{
    crsBox_->setCode(readLastCrs());
    entriesChanged();
    // Clears an Accepted left over from an earlier use.
    setResult(QDialog::Rejected);
    return dialogs().showModal(*this);
}

QString ExchangeDialog::path() const { return fileEdit_->text().trimmed(); }

bool ExchangeDialog::formatOfPath(ExchangeFormat& format) const
{
    return ExchangeFormatFromPath(pathBytes(path()), format);
}

// Joins the entries with ";;" as Qt's file dialogs expect. With `all` given, the first entry
// unites the patterns of every row, as in "CAD and GIS files (*.dxf *.DXF *.gpkg ...)"; an empty
// `all` leaves it out, as the export does, since a save needs one format.
QString ExchangeDialog::formatFilter(const QString& all)
{
    QStringList filters;
    if (!all.isEmpty()) {
        QStringList every;
        for (const FormatPatterns& entry : Patterns)
            every.append(QLatin1String(entry.patterns));
        filters.append(all + QStringLiteral(" (") + every.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    for (const FormatPatterns& entry : Patterns)
        filters.append(QLatin1String(ExchangeFormatTitle(entry.format)) + QStringLiteral(" files (") +
                       QLatin1String(entry.patterns) + QLatin1Char(')'));
    filters.append(QStringLiteral("Any file (*)"));
    return filters.join(QStringLiteral(";;"));
}

QString ExchangeDialog::currentExtension() const
{
    ExchangeFormat format;
    if (!formatOfPath(format))
        return QString();
    // Takes the first pattern and drops its "*.": "*.geojson *.json ..." gives "*.geojson", then
    // "geojson". A path ending in .json therefore also yields "geojson".
    for (const FormatPatterns& entry : Patterns)
        if (entry.format == format)
            return QString::fromLatin1(entry.patterns).section(QLatin1Char(' '), 0, 0).mid(2);
    return QString();
}

bool ExchangeDialog::checkCrs(std::string& code)
{
    code = crsBox_->code().toStdString();
    // Kept for workFinished(), which stores it as the last CRS after a success. An empty code is
    // stored too, so choosing no CRS is also remembered.
    crsUsed_ = QString::fromStdString(code);
    if (code.empty())
        return true;
    CrsInfo info;
    if (LookUpCrs(code, info) && CheckSurveyCrs(info)) {
        // From here on the code has the spelling the look-up returned, both for the work and for
        // the settings.
        code = info.code;
        crsUsed_ = QString::fromStdString(code);
        return true;
    }
    // Puts the user at the entry to correct; start() then stops before any thread is made.
    crsBox_->setFocus();
    return false;
}

// Runs at each change of the file name, when the dialog opens and whenever the busy state changes.
// It tells how the name is understood and is the one place that enables OK, so a name without a
// known extension can't be started.
void ExchangeDialog::entriesChanged()
{
    ExchangeFormat format;
    const bool known = formatOfPath(format);
    if (path().isEmpty())
        formatLabel_->setText(QStringLiteral("From the file's extension: ") + QLatin1String(ExtensionsText));
    else if (!known)
        formatLabel_->setText(QStringLiteral("Unknown: the name must end in ") + QLatin1String(ExtensionsText));
    else if (ExchangeFormatIsGeographic(format))
        formatLabel_->setText(QLatin1String(ExchangeFormatTitle(format)) +
                              QStringLiteral(", in longitude and latitude: converted through the CRS below"));
    else
        formatLabel_->setText(QLatin1String(ExchangeFormatTitle(format)) + QStringLiteral(", in grid coordinates"));
    okButton_->setEnabled(known && !isBusy());
}

// Locks or frees the entries. Line edits are searched for among direct children, which finds those
// a subclass adds with the dialog as parent; an edit nested in another widget follows that
// widget's state. worker_ must already have its new value, because entriesChanged() at the end
// asks isBusy() before enabling OK.
void ExchangeDialog::setBusy(bool busy)
{
    for (QWidget* entry : {static_cast<QWidget*>(browseButton_), static_cast<QWidget*>(crsBox_)})
        entry->setEnabled(!busy);
    // The file, the layer and the import's field names.
    for (QLineEdit* edit : findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        edit->setEnabled(!busy);
    for (QCheckBox* check : findChildren<QCheckBox*>())
        check->setEnabled(!busy);
    // reject() disables Cancel after a request to stop, so it is enabled again for the next run.
    cancelButton_->setEnabled(true);
    progressBar_->setVisible(busy);
    if (busy) {
        // A range of 0 to 0 makes Qt show its busy indicator until the first report brings a real
        // total.
        progressBar_->setRange(0, 0);
    } else {
        // An empty bar, never Qt's busy indicator.
        progressBar_->setRange(0, 1);
        progressBar_->setValue(0);
    }
    entriesChanged();
}

// Nothing starts unless checkEntries() passes. The three outcome flags are reset before the thread
// exists, so the worker never meets values from an earlier run.
void ExchangeDialog::start()
{
    if (isBusy() || !checkEntries())
        return;
    cancelAsked_ = false;
    succeeded_ = false;
    outOfMemory_ = false;
    // Called on the worker thread. Returning false tells the core to stop, so a cancel takes
    // effect at the next report and not at once.
    const ExchangeProgress progress = [this](std::uint64_t done, std::uint64_t total) {
        Q_EMIT progressChanged(done, total);
        return !cancelAsked_.load();
    };
    // An exception must not leave the thread's function, as that would end the program. A
    // length_error, thrown when a container is asked to grow past its limit, is treated like
    // exhausted memory. The flags set here are plain bools: workFinished() reads them after
    // wait(), when the worker can no longer write them.
    worker_ = QThread::create([this, progress] {
        try {
            succeeded_ = work(progress);
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
        } catch (const std::length_error&) {
            outOfMemory_ = true;
        }
    });
    // Connected before the thread starts, so that even very short work can't end unnoticed. The
    // dialog lives in the user-interface thread, so workFinished() runs there.
    connect(worker_, &QThread::finished, this, &ExchangeDialog::workFinished);
    setBusy(true);
    worker_->start();
}

void ExchangeDialog::showProgress(quint64 done, quint64 total)
{
    // A report delivered when no work runs is dropped, leaving the bar as setBusy(false) set it.
    if (!isBusy())
        return;
    // The bar counts in int, so larger numbers are capped: a total of 3,000,000,000 is shown as
    // 2,147,483,647. A total of 0 gives the busy indicator again.
    progressBar_->setRange(0, static_cast<int>(std::min<quint64>(total, INT_MAX)));
    progressBar_->setValue(static_cast<int>(std::min<quint64>(done, INT_MAX)));
}

void ExchangeDialog::workFinished()
{
    if (!worker_)
        return;
    // finished is emitted shortly before the thread has really ended, and a QThread must not be
    // deleted while it runs.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    setBusy(false);
    // The order of the tests decides mixed cases. Exhausted memory is reported even after a
    // cancel, and work that completed before it noticed the cancel counts as a success.
    if (outOfMemory_) {
        showErrorBox(this, QString::fromLatin1(OutOfMemoryText));
        return;
    }
    if (succeeded_) {
        writeLastCrs(crsUsed_);
        accept();
    } else if (cancelAsked_) {
        // Nothing was written and there is nothing to say.
        QDialog::reject();
    }
    // Otherwise the message has been shown: the entries stay to be corrected.
}

// Reached from the Cancel button, the Escape key and closeEvent(). While work runs it just asks
// for a stop; workFinished() does the closing.
void ExchangeDialog::reject()
{
    if (!isBusy()) {
        QDialog::reject();
        return;
    }
    // The work stops at its next step; the dialog closes once it has.
    cancelAsked_ = true;
    cancelButton_->setEnabled(false);
}

void ExchangeDialog::closeEvent(QCloseEvent* event)
{
    if (isBusy()) {
        // Letting the window close now would hide it while the worker still uses its members.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- export

ExportExchangeDialog::ExportExchangeDialog(QWidget* parent) : ExchangeDialog(true, parent)
{
    setObjectName(QStringLiteral("exportExchangeDialog"));
    pointsLabel_ = new QLabel(this);
    pointsLabel_->setObjectName(QStringLiteral("pointsLabel"));
    grid()->addWidget(rowCaption(QStringLiteral("Points:"), nullptr, this), 0, 0);
    grid()->addWidget(pointsLabel_, 0, 1, 1, 2);
    crsBox()->setEmptyText(QStringLiteral("None: the CRS is not recorded in the file (GeoJSON and KML need one)"));
    crsBox()->edit()->setToolTip(QStringLiteral("The CRS of the northings and eastings"));
    layerEdit()->setPlaceholderText(QStringLiteral("The file's name (DXF: the points' drawing layer, POINTS)"));
}

ExportExchangeDialog& exportExchangeDialog(QWidget* near) { return ownedDialog<ExportExchangeDialog>(near); }

// Counts `points`, so these must be filled before the call.
void ExportExchangeDialog::setSource(const QString& windowName)
{
    const std::size_t count = points.size();
    pointsLabel_->setText(QLocale().toString(static_cast<qulonglong>(count)) +
                          (count == 1 ? QStringLiteral(" point of ") : QStringLiteral(" points of ")) + windowName);
}

void ExportExchangeDialog::proposeFile(const QString& folder, const QString& name)
{
    // Drops the last extension of the name: "SITE1.CRD" becomes "SITE1.dxf", and "JOB.A.CRD"
    // becomes "JOB.A.dxf".
    const QString file = QFileInfo(name).completeBaseName() + QLatin1Char('.') + lastExtension_;
    fileEdit()->setText(folder.isEmpty() ? file : QDir(folder).filePath(file));
    // Consent to replace a file given in an earlier use doesn't carry over to a new proposal.
    confirmedPath_.clear();
}

void ExportExchangeDialog::browse()
{
    const QString extension = currentExtension().isEmpty() ? lastExtension_ : currentExtension();
    const QString chosen = dialogs().saveFileName(this, QStringLiteral("Export to a CAD or GIS File"), path(),
                                                  formatFilter(QString()), extension);
    if (chosen.isEmpty())
        return;
    fileEdit()->setText(chosen);
    // The save dialog has asked about replacing it.
    confirmedPath_ = chosen;
}

// Starts from fresh options, so nothing stays from the last run. An unknown format returns without
// a message, but OK is disabled in that case.
bool ExportExchangeDialog::checkEntries()
{
    options_ = ExportOptions();
    options_.choices = dialogChoices();
    if (!formatOfPath(options_.format) || !checkCrs(options_.crs))
        return false;
    options_.layer = layerEdit()->text().trimmed().toStdString();
    const QString chosen = path();
    target_ = pathBytes(chosen);
    // Asks about replacing a file whose name was typed or proposed; a path already agreed to is
    // not asked about again.
    if (chosen != confirmedPath_ && QFileInfo::exists(chosen)) {
        const QString question = QDir::toNativeSeparators(chosen) +
                                 QStringLiteral(" already exists. Do you want to replace it?");
        if (dialogs().message(this, MessageKind::Warning, question, DialogButtons::YesNo) != DialogAnswer::Yes)
            return false;
        // Remembered so that a second try after a failed export doesn't repeat the question.
        confirmedPath_ = chosen;
    }
    // Kept as typed, capitals included: after "SITE1.JSON" the next proposal ends in ".JSON".
    lastExtension_ = QFileInfo(chosen).suffix();
    return true;
}

// Runs on the worker thread from `points`, target_ and options_ alone. The check against the CRS's
// area comes before the writing, needs a CRS, and doesn't stop the export.
bool ExportExchangeDialog::work(const ExchangeProgress& progress)
{
    if (!options_.crs.empty())
        WarnPointsOutsideCrsArea(points, options_.crs);
    return ExportPoints(points, target_, options_, progress);
}

// ---------------------------------------------------------------- import

ImportExchangeDialog::ImportExchangeDialog(QWidget* parent) : ExchangeDialog(false, parent)
{
    setObjectName(QStringLiteral("importExchangeDialog"));
    idFieldEdit_ = new QLineEdit(this);
    idFieldEdit_->setObjectName(QStringLiteral("idFieldEdit"));
    idFieldEdit_->setPlaceholderText(QStringLiteral("A field named like an id (id, point, name, pt...), else numbered"));
    grid()->addWidget(rowCaption(QStringLiteral("&Id field:"), idFieldEdit_, this), 5, 0);
    grid()->addWidget(idFieldEdit_, 5, 1, 1, 2);
    descriptionFieldEdit_ = new QLineEdit(this);
    descriptionFieldEdit_->setObjectName(QStringLiteral("descriptionFieldEdit"));
    descriptionFieldEdit_->setPlaceholderText(
        QStringLiteral("A field named like a description (description, desc, code), else none"));
    grid()->addWidget(rowCaption(QStringLiteral("&Description field:"), descriptionFieldEdit_, this), 6, 0);
    grid()->addWidget(descriptionFieldEdit_, 6, 1, 1, 2);
    verticesCheck_ = new QCheckBox(QString::fromLatin1(VerticesText), this);
    verticesCheck_->setObjectName(QStringLiteral("verticesCheck"));
    grid()->addWidget(verticesCheck_, 7, 1, 1, 2);
    crsBox()->setEmptyText(
        QStringLiteral("None: the points keep the file's coordinates (a file in longitude and latitude needs one)"));
    crsBox()->edit()->setToolTip(QStringLiteral("The CRS the points are to have; the file's own is converted to it"));
    layerEdit()->setPlaceholderText(QStringLiteral("The file's only layer (DXF: every drawing layer)"));
}

ImportExchangeDialog& importExchangeDialog(QWidget* near) { return ownedDialog<ImportExchangeDialog>(near); }

void ImportExchangeDialog::browse()
{
    // Starts at the file already entered, so a second Browse stays in its folder; startFolder
    // serves when the entry is empty.
    const QString start = path().isEmpty() ? startFolder : path();
    const QString chosen = dialogs().openFileName(this, QStringLiteral("Import a CAD or GIS File"), start,
                                                  formatFilter(QStringLiteral("CAD and GIS files")));
    if (!chosen.isEmpty())
        fileEdit()->setText(chosen);
}

bool ImportExchangeDialog::checkEntries()
{
    options_ = ImportOptions();
    options_.choices = dialogChoices();
    if (!formatOfPath(options_.format) || !checkCrs(options_.crs))
        return false;
    options_.layer = layerEdit()->text().trimmed().toStdString();
    // As the file spells them: GDAL gives names in UTF-8.
    options_.idField = idFieldEdit_->text().trimmed().toStdString();
    options_.descriptionField = descriptionFieldEdit_->text().trimmed().toStdString();
    options_.vertices = verticesCheck_->isChecked();
    source_ = pathBytes(path());
    // Points of an earlier import must not remain if this one fails or is cancelled.
    lines.clear();
    return true;
}

// The points are gathered in a local engine and turned into `lines` after the whole import has
// succeeded, so a failed or cancelled read leaves `lines` empty, as checkEntries() set it.
bool ImportExchangeDialog::work(const ExchangeProgress& progress)
{
    CCrdEngine engine;
    if (!ImportPoints(source_, options_, engine, progress))
        return false;
    // In the coordinate file's own layout, as the text import leaves them.
    PointsToLines(engine, lines);
    return true;
}
