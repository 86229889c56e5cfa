#pragma once
// The performance chart of a student: the grades of one school year over
// time, one marker per grade, the grade scale on the left, the year parts and
// months along the bottom, lines joining the grades of one series. The
// printed report and the performance page draw it on any canvas.

#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <QString>
#include <memory>
#include <vector>

class TNote;

// The first and last whole day of every year part of a school year, the
// first part first.
struct TJahresteile {
    std::vector<int> Von, Bis;
    bool Leer() const { return Von.empty() || Bis.empty(); }
    int ErsterTag() const { return Von.front(); }
    int LetzterTag() const { return Bis.back(); }
};

enum class TMonatsnamen { Lang, Kurz };

// Where a grade stands on a chart whose position on the canvas is not known:
// too far from any point the mouse can reach to be found there.
inline constexpr int kNichtGezeichnet = -10000;

class TLeistungsGraph {
public:
    // The chart of rectangle r for the year parts and the grades 1 to maxnote,
    // or, for a reformed class, the points 0 to 15; measures its text with
    // the canvas's font.
    TLeistungsGraph(TCanvas& canvas, const TRect& r, const TJahresteile& teile, int maxnote, bool reformiert);

    // x of a day on the time axis: -100 before the year, 3000 after it.
    int DateToX(TDateTime date) const;
    // y of a grade value; grade 1 at the top, or 15 points.
    int NoteToY(double wert) const;
    int FontSize() const { return fontSize_; }

    // Draws the chart with the title; every grade drawn gets its point
    // (TNote::SetGraphX/SetGraphY), the others kNichtGezeichnet. In an
    // all-subjects chart a series is a subject, else a grade type.
    void Draw(const QString& title, const std::vector<std::shared_ptr<TNote>>& noten, bool alleFaecher,
              TMonatsnamen monatsnamen);

private:
    void drawFrame(const QString& title);
    void drawGradeLines();
    void drawTimeAxis(TMonatsnamen monatsnamen);
    void drawDateMark(int day);
    QString monthLabel(const QString& name, const QString& shortName, int room);
    void drawGrades(const std::vector<std::shared_ptr<TNote>>& noten, bool alleFaecher);
    int plotRight() const;
    double wertOf(const TNote& note) const;
    // A measure in screen pixels on the canvas's device.
    int px(int pixels) const;

    TCanvas& canvas_;
    TRect r_;
    TJahresteile teile_;
    int maxnote_;
    bool reformiert_;
    // The number of grade lines: the grades 1 to maxnote or the points 0 to 15.
    int stufen_;
    int fontSize_;
    int cw_, ch_, hh_, ww_;
    int y0_ = 0;
    int x0_;
    int first_ = 0, last_ = 0;
    double pixelsPerDay_ = 0;
    int gh_ = 0;
};

// The grade whose point lies nearest to (x, y), when its squared distance is
// below 100 pixels; none otherwise.
TNote* NoteNear(const std::vector<std::shared_ptr<TNote>>& noten, int x, int y);
