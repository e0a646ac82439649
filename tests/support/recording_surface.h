#pragma once

#include "print/printer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// What a print job put on paper, page by page.
struct PrintRecording {
    struct Text {
        int page;
        double x;
        double y;
        QString text;
    };
    struct Line {
        int page;
        double x1;
        double y1;
        double x2;
        double y2;
        int width;
        QColor colour;
    };

    int paperSize = 0;
    QString fontName;
    double fontSize = 0;
    int pages = 0;
    bool finished = false;
    bool aborted = false;
    QList<Text> texts;
    QList<Line> lines;

    // A page as rows of characters, one row per printed line and one character per
    // column, trailing blanks dropped; only meaningful with the surface's fixed metrics.
    QStringList rows(int page) const;
    // The rows whose top each line of a page is drawn along.
    QList<int> ruleRows(int page) const;
    // The page a text first printed on, or 0.
    int pageOf(const QString &text) const;
};

// A page surface with fixed, simple metrics: every character, blank and column is
// 200 twips wide and every line 240 twips high, on paper 12240 twips wide (Letter). It
// prints nothing and records everything.
class RecordingSurface final : public PageSurface {
public:
    static constexpr double CharWidth = 200;
    static constexpr double LineHeight = 240;
    static constexpr double PaperWidth = 12240;

    RecordingSurface(std::shared_ptr<PrintRecording> recording, int rowsPerPage, MaybeError failure = {});

    void setPaperSize(int code) override { m_recording->paperSize = code; }
    void setFont(const QString &name, double points) override;
    double paperWidth() const override { return PaperWidth; }
    double printableHeight() const override { return m_rowsPerPage * LineHeight; }
    double textWidth(const QString &text) const override { return CharWidth * static_cast<double>(text.size()); }
    double textHeight() const override { return LineHeight; }
    double columnWidth() const override { return CharWidth; }
    MaybeError startPage() override;
    void drawText(double x, double y, const QString &text) override;
    void drawLine(double x1, double y1, double x2, double y2, int widthPixels, const QColor &colour) override;
    MaybeError finish() override;
    void abort() override { m_recording->aborted = true; }
    QString outputFile() const override { return QString(); }

private:
    std::shared_ptr<PrintRecording> m_recording;
    int m_rowsPerPage;
    MaybeError m_failure;
};
