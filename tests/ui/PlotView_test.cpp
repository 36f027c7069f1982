// The plot of a coordinate window: north up and east right at one scale,
// everything in view when it opens, labels included, zoom about the pointer
// and pan by dragging, following the text, picks that fill the tools' point
// boxes and are named once, both ways of drawing (marks, and pixels when the
// points are many), and the plot saved as PNG and SVG and printed.
#include "CoordinateWindowFixture.h"

#include "InverseForm.h"
#include "PlotView.h"
#include "TransformDialog.h"

#include <QComboBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTextItem>
#include <QWheelEvent>

namespace {

// A paint device that keeps the texts drawn on it, each with the box it
// covers, and draws nothing else.
class TextRecorder final : public QPaintDevice {
public:
    // The box is in device coordinates, with the painter's transform already applied, so it can be
    // compared directly with the plot's rectangle.
    struct Text {
        QString text;
        QRectF box;
    };

    // The engine gets a reference to a recorder that is still being constructed. It only stores
    // the reference; the first use comes when a painter draws text.
    explicit TextRecorder(QSize size) : size_(size), engine_(*this) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

    QList<Text> texts;

protected:
    // QPainter sizes point-based fonts by the device's DPI. The fixed 96 keeps text boxes from
    // depending on the screen the test runs on.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        // Qt carries the scaled ratio as a fixed-point integer, so the bare scale factor stands
        // for a ratio of 1.0, in step with PdmDevicePixelRatio above.
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        // The millimetre sizes end up here as 0, so drawing that relies on them cannot be tested
        // with this device.
        default: return 0;
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        // QPainter emulates features an engine does not declare, which can turn one call into
        // others. Declaring them all lets text arrive in drawTextItem, with its transform reported
        // through updateState.
        explicit Engine(TextRecorder& device) : QPaintEngine(AllFeatures), device_(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // State arrives piecemeal, with flags for what changed. Only the transform matters for
        // where a text lands, so pens, fonts and clips are ignored; a clipped label is therefore
        // still recorded.
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                transform_ = state.transform();
        }
        // The overrides from here to drawEllipse are empty on purpose: the base class would break
        // some shapes down into other primitives, and drawPixmap is pure virtual.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawLines(const QLineF*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        // The point p is the left end of the baseline, not the top of the text. With a baseline at
        // y = 100, ascent 11 and descent 3, the box runs from y = 89 to 103.
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            // mapRect gives the upright bounding rectangle, so for rotated text the recorded box
            // is larger than the text itself.
            device_.texts.append({item.text(), transform_.mapRect(box)});
        }
        Type type() const override { return User; }

    private:
        TextRecorder& device_;
        // Starts as the identity, which holds for text drawn before any transform is reported.
        QTransform transform_;
    };

    QSize size_;
    // Mutable because paintEngine() is const in QPaintDevice yet must hand out a pointer through
    // which the engine is changed.
    mutable Engine engine_;
};

// Draws at the widget's own size, so the boxes share the coordinates of toScreen() and rect(). The
// painter is ended before the recorder goes out of scope, since a device must outlive the painting
// on it.
QList<TextRecorder::Text> textsDrawn(const PlotView* plot)
{
    TextRecorder recorder(plot->size());
    QPainter painter(&recorder);
    plot->drawView(painter, plot->size());
    painter.end();
    return recorder.texts;
}

// Counts exact matches only: looking for "1" does not count a label "17".
int timesDrawn(const QList<TextRecorder::Text>& texts, const QString& text)
{
    return static_cast<int>(
        std::count_if(texts.begin(), texts.end(), [&](const TextRecorder::Text& t) { return t.text == text; }));
}

} // namespace

// QtTest runs the private slots as tests, with init() and cleanup() around each one and around
// each data row, so no window, setting of the dialogs or pick carries over through the fixture.
class PlotViewTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CoordinateWindowFixture> f;

    // A coordinate window showing its plot.
    CoordinateWindow* plotWindow(const QStringList& lines)
    {
        // The action is a toggle, as followsTheText shows by triggering it again to return to the
        // text, so it is triggered just once here, on a new window.
        CoordinateWindow* window = f->coordinateWindow(lines);
        window->plotAction()->trigger();
        return window;
    }

    // Mouse events take whole pixels. The position is rounded, so the click may land up to half a
    // pixel from the point in each direction.
    static void itemClicked(PlotView* plot, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(plot, Qt::LeftButton, modifiers, at.toPoint());
    }

    // Only pure white counts. A pixel partly covered by an antialiased line is not white, and
    // neither is a transparent one.
    static bool isWhite(const QImage& image, QPointF at)
    {
        return image.pixelColor(at.toPoint()) == QColor(Qt::white);
    }

private Q_SLOTS:
    void init() { f = std::make_unique<CoordinateWindowFixture>(); }
    void cleanup()
    {
        // The list is copied before the fixture is destroyed, and checked afterwards: QVERIFY2
        // returns on failure, which would otherwise skip the reset.
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void northUpEastRightAllInView()
    {
        // Fields are name, northing, easting. The extent is deliberately not square, 100 north by
        // 200 east, so that a separate scale for each axis would show.
        CoordinateWindow* window = plotWindow({"S,0,0", "N,100,0", "E,0,200", "X,bad"});
        PlotView* plot = window->plotView();
        QCOMPARE(window->tabs()->currentWidget(), window->plotPage());
        QVERIFY(window->plotAction()->isChecked());
        QCOMPARE(plot->pointCount(), std::size_t(3));
        QCOMPARE(plot->unreadLines(), std::size_t(1));
        // Nothing is reported about the bad line: the plot only counts it.
        QVERIFY(f->dialogs().messages.isEmpty());

        // toScreen() takes northing first, then easting, while the QPointF it returns has the
        // eastward axis in x. Screen y grows downwards, so north has the smaller y.
        const QPointF s = plot->toScreen(0, 0), n = plot->toScreen(100, 0), e = plot->toScreen(0, 200);
        QCOMPARE(n.x(), s.x());
        QVERIFY(n.y() < s.y());
        QCOMPARE(e.y(), s.y());
        QVERIFY(e.x() > s.x());
        // One scale both ways.
        QCOMPARE((s.y() - n.y()) / 100.0, (e.x() - s.x()) / 200.0);
        for (QPointF p : {s, n, e})
            QVERIFY2(QRectF(plot->rect()).contains(p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // The longer side fills the view but for a margin.
        const double spanX = (e.x() - s.x()) / (plot->width() - 48.0);
        // The 48 pixels are both margins together. In a plot of 648 by 448, 600 by 400 remain; the
        // scale is the smaller of 600/200 and 400/100, so 3. That gives spanX = 600/600 = 1 and
        // spanY = 300/400 = 0.75.
        const double spanY = (s.y() - n.y()) / (plot->height() - 48.0);
        // The larger ratio must be 1: more would push points into the margin, less would leave the
        // view badly filled.
        QVERIFY(qFuzzyCompare(std::max(spanX, spanY), 1.0));
        // Screen and world agree.
        const QPointF back = plot->toWorld(e);
        // toWorld() returns easting in x and northing in y, the reverse of the argument order of
        // toScreen().
        QCOMPARE(back.x(), 200.0);
        // QCOMPARE on doubles is relative, so a tiny rounding error would never match 0. Adding 1
        // to both sides turns it into a comparison near 1.
        QCOMPARE(back.y() + 1.0, 1.0);
    }

    void labelsAtTheEdgeStayInView()
    {
        // The easternmost point has the longest name, the westernmost is
        // labelled too.
        CoordinateWindow* window = plotWindow({"W,500,0", "BOUNDARY-CORNER-17,400,3000", "S,0,1500", "N,1000,1500"});
        // The extent is 1000 north by 3000 east, and each of the four points lies on one of its
        // sides, so fitting the points alone would not prove that their labels fit too.
        PlotView* plot = window->plotView();
        const QList<TextRecorder::Text> drawn = textsDrawn(plot);
        for (const char* id : {"W", "BOUNDARY-CORNER-17", "S", "N"}) {
            const auto found = std::find_if(drawn.begin(), drawn.end(),
                                            [&](const TextRecorder::Text& t) { return t.text == QLatin1String(id); });
            // This must come before the box is read: the macro returns from the test when the name
            // was not drawn, so the end iterator is never dereferenced.
            QVERIFY2(found != drawn.end(), id);
            QVERIFY2(QRectF(plot->rect()).contains(found->box),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                    .arg(id)
                                    .arg(found->box.x())
                                    .arg(found->box.y())
                                    .arg(found->box.width())
                                    .arg(found->box.height())
                                    .arg(plot->width())
                                    .arg(plot->height())));
        }
    }

    void aPickedPointIsNamedOnce()
    {
        CoordinateWindow* window = plotWindow({"1,1000,1000", "2,1100,1100", "3,1000,1100"});
        PlotView* plot = window->plotView();
        // The points clicked are 2 and then 3, leaving 1 unpicked, so the counts below cover
        // picked and plain points in the same drawing.
        itemClicked(plot, plot->toScreen(1100, 1100));
        itemClicked(plot, plot->toScreen(1000, 1100));
        // Index 0 is the first pick and index 1 the second, so the second click has to be in slot
        // 1.
        QCOMPARE(plot->pickedId(1), QStringLiteral("3"));
        const QList<TextRecorder::Text> drawn = textsDrawn(plot);
        for (const char* id : {"1", "2", "3"})
            QVERIFY2(timesDrawn(drawn, QLatin1String(id)) == 1, id);
    }

    void savesThePlotAsPngOrSvg_data()
    {
        // The typed name is the file dialog's answer; the written name is the file that must exist
        // afterwards. They differ only in the row without an extension, where .png is added.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("png") << "SITE.png" << "SITE.png";
        QTest::newRow("svg") << "SITE.svg" << "SITE.svg";
        QTest::newRow("no extension: png") << "SITE" << "SITE.png";
    }
    void savesThePlotAsPngOrSvg()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        CoordinateWindow* window = f->coordinateWindow({"A,0,0", "B,100,100"});
        PlotView* plot = window->plotView();
        // The answer has to be queued before the action is triggered, because the question is
        // asked while trigger() runs.
        f->dialogs().saveAnswers = {f->filePath(typed)};
        window->savePlotAction()->trigger();
        // The plot is shown: what is saved is what the user sees.
        QCOMPARE(window->tabs()->currentWidget(), window->plotPage());
        QVERIFY(f->dialogs().messages.isEmpty());
        // value(0) yields an empty request if none was made, so the comparison fails cleanly
        // instead of indexing past the end.
        QCOMPARE(f->dialogs().saveRequests.value(0).preset, QStringLiteral("NONAME1.png"));
        QCOMPARE(f->dialogs().saveRequests.value(0).defaultSuffix, QStringLiteral("png"));

        const QString path = f->filePath(written);
        // Taken after saving, once the plot has been shown: a screen position depends on the size
        // and scale the view has at that moment.
        const QPointF b = plot->toScreen(100, 100);
        if (written.endsWith(QLatin1String(".svg"))) {
            QSvgRenderer svg(path);
            QVERIFY(svg.isValid());
            // With a view box equal to the widget's size, one SVG unit is one screen pixel, so b
            // can be used unscaled in the rendered image.
            QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), plot->size()));
            QImage image(plot->size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined contents. It needs a white ground, or the test for a mark
            // at b would prove nothing.
            image.fill(Qt::white);
            QPainter painter(&image);
            svg.render(&painter);
            painter.end();
            QVERIFY(!isWhite(image, b));
            // The label must be stored as text, not as outlines, which would look the same when
            // rendered. Both spellings of the element's end are accepted.
            const QByteArray text = UiFixture::readFile(path);
            QVERIFY(text.contains(">B<") || text.contains(">B\n<"));
        } else {
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("png"));
            const QImage image = reader.read();
            // At twice the screen's pixels.
            QCOMPARE(image.size(), plot->size() * 2);
            // Positions double along with the image: a point at (150, 80) on the screen is at
            // pixel (300, 160) in the file.
            QVERIFY(!isWhite(image, b * 2));
            // This corner of the square holds no point. That it is blank shows the ground is white
            // and the mark at B is no accident of a filled image.
            QVERIFY(isWhite(image, plot->toScreen(100, 0) * 2));
        }
    }

    void savingTellsWhatWentWrong()
    {
        CoordinateWindow* window = f->coordinateWindow({"A,0,0"});
        // The answers are used in order, one for each trigger: first an unsupported extension,
        // then a folder that does not exist.
        f->dialogs().saveAnswers = {f->filePath(QStringLiteral("SITE.doc")),
                                    f->filePath(QStringLiteral("no such folder/SITE.png"))};
        window->savePlotAction()->trigger();
        window->savePlotAction()->trigger();
        const QStringList shown = f->dialogs().messageTexts();
        // Checked before indexing, since shown[0] and shown[1] are valid only when both messages
        // came.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].contains(QLatin1String("SITE.doc: a plot is saved as a PNG image (.png) or an SVG drawing")),
                 qPrintable(shown[0]));
        // Only the beginning is compared, up to the path in the platform's notation; whatever
        // follows it is left open.
        QVERIFY2(shown[1].startsWith(QStringLiteral("The plot could not be saved to ") +
                                     QDir::toNativeSeparators(f->filePath(QStringLiteral("no such folder/SITE.png")))),
                 qPrintable(shown[1]));
        // The refusal must come before the file is opened, or an empty SITE.doc would be left
        // behind.
        QVERIFY(!QFile::exists(f->filePath(QStringLiteral("SITE.doc"))));
    }

    void printWithThePlotShownPrintsThePlot()
    {
        CoordinateWindow* window = plotWindow({"A,0,0", "B,100,100"});
        const QString pdf = f->filePath(QStringLiteral("plot.pdf"));
        // Stands in for the print dialog: it directs the printer to a PDF file and returns true,
        // as if the user had accepted.
        f->dialogs().printer = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        // The print action belongs to the main window, so the coordinate window is activated first
        // to be the one it prints.
        f->activate(window);
        f->mainWindow().printAction()->trigger();
        // Pages are counted below by searching the raw PDF. The line end after "/Type /Page" is
        // part of the pattern, so the page tree's "/Type /Pages" is not counted.
        const QByteArray printed = UiFixture::readFile(pdf);
        QVERIFY(printed.startsWith("%PDF"));
        // One page, the plot's (the text would be a page of two short lines).
        QCOMPARE(printed.count("/Type /Page\n") + printed.count("/Type /Page\r"), 1);
        QVERIFY(f->dialogs().messages.isEmpty());
    }

    void aOneLineHintNamesTheControls()
    {
        CoordinateWindow* window = plotWindow({"A,0,0"});
        QLabel* hint = window->plotHintLabel();
        QVERIFY(hint->isVisible());
        for (const char* word : {"pick", "zoom", "pan", "show all", "save or print"})
            QVERIFY2(hint->text().contains(QLatin1String(word)), word);
        // The tooltip carries a control beyond the words checked in the line itself, and it stays
        // available when the line is shortened.
        QVERIFY(hint->toolTip().contains(QLatin1String("Shift+click")));
        // Less than two text lines high means that the label has not wrapped.
        QVERIFY(hint->height() < 2 * hint->fontMetrics().height());
        // A narrow window shortens the hint instead of growing.
        window->resize(260, 300);
        // Waits because the new size may take effect only through the event loop. If the hint
        // demanded its full width, the window could not become this narrow.
        QTRY_VERIFY(window->width() <= 260);
        QVERIFY(hint->text().endsWith(QChar(0x2026)));
        QVERIFY(hint->width() <= window->width());
    }

    void wheelZoomsAboutThePointerAndDragPans()
    {
        CoordinateWindow* window = plotWindow({"A,0,0", "B,100,100"});
        PlotView* plot = window->plotView();
        // Off centre on purpose: a zoom about the middle of the view would move the ground under
        // this pointer and fail the comparison.
        const QPointF pointer(plot->width() * 0.3, plot->height() * 0.6);
        const QPointF under = plot->toWorld(pointer);
        const double scale = plot->scale();
        // A wheel notch is 120 units, so 240 is two notches. Each multiplies the scale by 1.25,
        // together by 1.5625.
        QWheelEvent wheel(pointer, plot->mapToGlobal(pointer), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &wheel);
        QCOMPARE(plot->scale(), scale * 1.25 * 1.25);
        const QPointF still = plot->toWorld(pointer);
        QVERIFY(qAbs(still.x() - under.x()) < 1e-9 && qAbs(still.y() - under.y()) < 1e-9);

        const QPointF before = plot->toScreen(100, 100);
        // The press at (50, 50) is the origin. The moves add (10, 5) and (20, 15), so the view
        // must shift by (30, 20); movement lost before the drag is recognised would show up as a
        // shorter shift.
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QTest::mouseMove(plot, QPoint(60, 55));
        QTest::mouseMove(plot, QPoint(80, 70));
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, QPoint(80, 70));
        const QPointF after = plot->toScreen(100, 100);
        QCOMPARE(after - before, QPointF(30, 20));
        // A drag picks nothing.
        QVERIFY(plot->pickedId(0).isEmpty());
        // A double-click on empty ground shows all again.
        QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, QPoint(2, plot->height() / 2));
        // The same scale as on opening, so the double-click undoes the wheel's zoom entirely.
        QCOMPARE(plot->scale(), scale);
    }

    void followsTheText()
    {
        CoordinateWindow* window = plotWindow({"A,0,0", "B,100,100"});
        PlotView* plot = window->plotView();
        LineEditor* editor = window->editor();
        editor->moveCaret(LineEditor::Move::End);
        editor->insertText(QStringLiteral("C,200,50\nnot a point\n"));
        // The plot may catch up with the typing a little later, so the count is waited for. The
        // unread count is then compared at once, as both must come from the same reading.
        QTRY_COMPARE(plot->pointCount(), std::size_t(3));
        QCOMPARE(plot->unreadLines(), std::size_t(1));
        // Still all in view: the view follows the points until the user moves it.
        QVERIFY(QRectF(plot->rect()).contains(plot->toScreen(200, 50)));

        // Changes made while the text is shown are taken in on showing the plot.
        window->plotAction()->trigger();
        QCOMPARE(window->tabs()->currentWidget(), window->editor());
        window->sortAlphabeticallyAction()->trigger(); // drops the bad line, after "Error at line 4"
        // The bad line is the fourth, after A, B and C. It has no comma, hence the single field.
        QCOMPARE(f->dialogs().messageTexts(), QStringList{"Error at line 4\nno northing: the line has 1 field"});
        editor->moveCaret(LineEditor::Move::End);
        editor->insertText(QStringLiteral("D,-50,-50\n"));
        // Shows the plot through its tab instead of the action, so both ways must bring it up to
        // date.
        window->tabs()->setCurrentIndex(1);
        // Compared without waiting: the text has to be read by the time the tab is shown. The
        // points are A, B, C and D.
        QCOMPARE(plot->pointCount(), std::size_t(4));
    }

    void picksFillThePointBoxes()
    {
        CoordinateWindow* window = plotWindow({"1,1000,1000,100", "2,1100,1100,95", "3,1000,1100"});
        PlotView* plot = window->plotView();
        // Two pixels right and one up from the mark: a click need not hit a point exactly to pick
        // it.
        itemClicked(plot, plot->toScreen(1000, 1000) + QPointF(2, -1));
        itemClicked(plot, plot->toScreen(1100, 1100));
        QCOMPARE(plot->pickedId(0), QStringLiteral("1"));
        QCOMPARE(plot->pickedId(1), QStringLiteral("2"));

        QStringList inverse;
        // The answer is registered before the trigger, because the form is modal and trigger()
        // returns only after it closes. Its boxes must be read inside the callback, while the form
        // exists.
        f->answerModal<InverseForm>([&](InverseForm& form) {
            inverse = QStringList{form.startBox()->currentText(), form.endBox()->currentText(),
                                  form.azimuthLabel()->text(), form.horizontalDistanceLabel()->text()};
            return int(QDialog::Rejected);
        });
        window->inverseAction()->trigger();
        // From (1000, 1000) to (1100, 1100) is 100 north and 100 east: azimuth 45 degrees,
        // distance the root of 20000, 141.4214. The form has thus computed from the picks, not
        // merely shown their names.
        QCOMPARE(inverse, (QStringList{"1", "2", "45.0000", "141.4214"}));

        QStringList boxes;
        f->answerModal<TransformDialog>([&](TransformDialog& dialog) {
            boxes = QStringList{dialog.basePointBox()->currentText(), dialog.fromPointBox()->currentText(),
                                dialog.toPointBox()->currentText()};
            return int(QDialog::Rejected);
        });
        window->transformAction()->trigger();
        // The first pick serves as both base and from point, the second as the to point.
        QCOMPARE(boxes, (QStringList{"1", "1", "2"}));

        // A third click starts again; Shift+click sets the end point.
        itemClicked(plot, plot->toScreen(1000, 1100));
        QCOMPARE(plot->pickedId(0), QStringLiteral("3"));
        QVERIFY(plot->pickedId(1).isEmpty());
        itemClicked(plot, plot->toScreen(1000, 1000), Qt::ShiftModifier);
        QCOMPARE(plot->pickedId(1), QStringLiteral("1"));
        // A point that goes from the text is no longer picked.
        window->setText(QStringLiteral("1,1000,1000,100\n2,1100,1100,95\n"));
        // Slots are independent: losing the start point leaves the end point in slot 1 instead of
        // moving it to slot 0.
        QTRY_VERIFY(plot->pickedId(0).isEmpty());
        QCOMPARE(plot->pickedId(1), QStringLiteral("1"));
        // Clicking where there is no point lets go of both.
        itemClicked(plot, QPointF(plot->width() / 2.0, 3));
        QVERIFY(plot->pickedId(1).isEmpty());
        // Without picks the tools show their boxes as the Part's dialogs do.
        window->transformAction()->trigger();
        // The callback registered earlier answers this dialog as well and overwrites the boxes.
        // Had it not run, the old names would still be there and the comparison would fail.
        QCOMPARE(boxes, (QStringList{"", "", ""}));
    }

    void drawsMarksAndDensePixels_data()
    {
        QTest::addColumn<int>("count");
        // 400 gives a grid of 20 by 20. For 60000 the root is cut to 244, so 59536 points are
        // drawn, plus the corner.
        QTest::newRow("marks") << 400;
        QTest::newRow("pixels") << 60000;
    }
    void drawsMarksAndDensePixels()
    {
        QFETCH(int, count);
        // The points fill the south-west quarter of their extent; one point
        // alone marks the north-east corner.
        CCrdEngine engine;
        const int side = static_cast<int>(std::sqrt(count));
        // Rows run north and columns east, 0.5 apart. With a side of 20 the grid ends at 9.5 while
        // the corner lies at 20, so it stays within the south-west quarter.
        for (int i = 0; i < side * side; ++i)
            engine.points.emplace_back(std::to_string(i), (i / side) * 0.5, (i % side) * 0.5, 0.0, std::string());
        engine.points.emplace_back("corner", side * 1.0, side * 1.0, 0.0, std::string());
        PlotView plot;
        // Resized to the image's size before drawing, so that toScreen() afterwards gives
        // positions that hold in the image.
        plot.resize(500, 400);
        plot.setPoints(engine);
        // Left unfilled: drawView() has to paint the white ground itself for the empty quarters to
        // pass.
        QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        plot.drawView(painter, image.size());
        painter.end();
        // The first point, the east end of the first row, one in the middle and the last. For a
        // side of 20 these are 0, 19, 210 and 399, where 210 is row 10, column 10.
        for (int i : {0, side - 1, side * side / 2 + side / 2, side * side - 1}) {
            const SurveyPoint& p = engine.points[static_cast<std::size_t>(i)];
            QVERIFY2(!isWhite(image, plot.toScreen(p.northing, p.easting)), p.pointId.c_str());
        }
        QVERIFY(!isWhite(image, plot.toScreen(side * 1.0, side * 1.0)));
        // The other three quarters are empty.
        QVERIFY(isWhite(image, plot.toScreen(side * 0.75, side * 0.25)));
        QVERIFY(isWhite(image, plot.toScreen(side * 0.25, side * 0.75)));
        // The north-east quarter holds the corner's own mark at its far end, so the sample is
        // taken well short of it.
        QVERIFY(isWhite(image, plot.toScreen(side * 0.7, side * 0.7)));
    }
};

QTEST_MAIN(PlotViewTest)
#include "PlotView_test.moc"
