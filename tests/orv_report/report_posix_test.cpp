// The report in headless Chromium (Debian's, so on Linux only): the demo session's report
// (the demo generator, orv_cmd and orv_report run as programs) and its screenshot; the
// zoomable chart zoomed by a script; the printed page.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "generated_results.h"
#include "support/test_support.h"

namespace orv_report {
namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

constexpr const char* kChromium = "/usr/bin/chromium";

// Runs a command; its output goes to `log`.
void run(const std::string& command, const std::string& log) {
    ASSERT_EQ(std::system((command + " >>" + log + " 2>&1").c_str()), 0) << command << "\n"
                                                                         << readFile(log);
}

std::string chromium(const TempDir& dir) {
    return std::string(kChromium) +
           " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
           "--disable-background-networking --disable-component-update --disable-sync "
           "--hide-scrollbars --user-data-dir=" +
           (dir / "profile");
}

// Width, height and RGB pixels of an 8-bit RGB or RGBA PNG.
struct Image {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

std::uint32_t be32(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 2])) << 8 |
           static_cast<std::uint8_t>(s[at + 3]);
}

Image decodePng(const std::string& png) {
    Image img;
    std::string idat;
    unsigned channels = 0;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t len = be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            img.width = be32(png, at + 8), img.height = be32(png, at + 12);
            EXPECT_EQ(png[at + 16], 8);  // bit depth
            channels = png[at + 17] == 6 ? 4 : png[at + 17] == 2 ? 3 : 0;
        }
        if (type == "IDAT") idat += png.substr(at + 8, len);
        at += 12 + len;
    }
    if (!channels) return {};
    const std::size_t stride = img.width * channels;
    std::vector<std::uint8_t> raw((stride + 1) * img.height);
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) !=
        Z_OK)
        return {};
    std::vector<std::uint8_t> cur(stride), prev(stride, 0);
    for (std::uint32_t y = 0; y < img.height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* line = &raw[y * (stride + 1) + 1];
        for (std::size_t x = 0; x < stride; ++x) {
            const int a = x >= channels ? cur[x - channels] : 0, b = prev[x],
                      c = x >= channels ? prev[x - channels] : 0;
            // Filters 1-4: sub, up, average, Paeth.
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            const int p = filter == 1   ? a
                          : filter == 2 ? b
                          : filter == 3 ? (a + b) / 2
                          : filter == 4 ? paeth
                                        : 0;
            cur[x] = static_cast<std::uint8_t>(line[x] + p);
        }
        for (std::size_t x = 0; x < stride; x += channels)
            img.rgb.insert(img.rgb.end(), &cur[x], &cur[x] + 3);
        prev.swap(cur);
    }
    return img;
}

TEST(Report, DemoRendersInHeadlessChromium) {
    if (!testing_support::exists(kChromium)) GTEST_SKIP() << "Debian chromium is not installed";
    TempDir dir;
    const std::string log = dir / "log.txt";
    run("cd " + dir.path() + " && " ORV_DEMO_PATH " --out demo-session", log);
    run(std::string(ORV_CMD_PATH) + " -s " + (dir / "demo-session") + " -d " + (dir / "results") +
            " -leq 1 -i 1 -oct 3 Z F -bpf 500 2000 A F -csv",
        log);
    run(std::string(ORV_REPORT_PATH) + " " + (dir / "results"), log);
    const std::string page = dir / "results/report/Demo.html";
    ASSERT_NE(readFile(log).find("Report: " + (dir / "results/report") + "/index.html"),
              std::string::npos);
    const std::string html = readFile(page);
    EXPECT_LT(html.size(), 3U << 20);
    // Where orv_cmd writes the audio results, the spectrum and the audio check show them.
    if (testing_support::exists(dir / "results/Demo_LEQ3OCT.csv")) {
        EXPECT_NE(html.find("Band Leq over time"), std::string::npos);
        EXPECT_NE(html.find("2 hour(s) compared"), std::string::npos);
    }

    const std::string png = dir / "demo.png";
    run(chromium(dir) + " --window-size=1000,1400 --screenshot=" + png + " file://" + page, log);
    const Image img = decodePng(readFile(png));
    ASSERT_EQ(img.width, 1000U);
    ASSERT_EQ(img.height, 1400U);
    std::size_t ink = 0, blue = 0, red = 0;
    for (std::size_t i = 0; i + 2 < img.rgb.size(); i += 3) {
        const int r = img.rgb[i], g = img.rgb[i + 1], b = img.rgb[i + 2];
        ink += r + g + b < 600;
        blue += b > r + 60 && b > g + 20;  // the Leq line
        red += r > g + 80 && r > b + 80;   // the Lmax line
    }
    EXPECT_GT(ink, img.rgb.size() / 3 / 50) << "the page looks blank";
    EXPECT_GT(blue, 500U);
    EXPECT_GT(red, 500U);
}

TEST(Report, ZoomableChartZoomsAndThePrintShowsTheStaticCharts) {
    if (!testing_support::exists(kChromium)) GTEST_SKIP() << "Debian chromium is not installed";
    using namespace report_test;
    // Two days of 1-s Leqs and 1-minute intervals.
    TempDir dir;
    Header h;
    h.start = at(0, 0), h.end = at(2, 0), h.statsMinutes = 1, h.leqLength = "1 sec";
    const auto level = [](Seconds t) { return 45.0 + static_cast<double>(t % 97) / 10; };
    std::vector<Row> rows;
    for (Seconds t = at(0, 0, 1); t <= h.end; t += 60) rows.push_back({t, level(t), 70, 42});
    writeFile(dir / "results/Site.csv", statFile(StatKind::General, "", h, rows));
    writeFile(dir / "results/Site_LEQ.csv", leqFile(h, {}, leqRows(h.start, h.end, 1, level)));
    const std::string log = dir / "log.txt";
    run(std::string(ORV_REPORT_PATH) + " " + (dir / "results"), log);
    const std::string page = dir / "results/report/Site.html";

    // A copy of the page with a script that zooms the chart to ten minutes, then resets it,
    // and writes what it saw into the page: a digest of the canvases before and after, the
    // length of the rows drawn, the rows in the window and the resources the page loaded.
    std::string html = readFile(page);
    html.insert(html.rfind("</body>"), R"(<script>
window.addEventListener('load', function () { setTimeout(function () {
  var c = window.orvCharts[0], g = c.graph;
  function digest() {
    var s = '', h = 0;
    document.querySelectorAll('#zoom canvas').forEach(function (v) { s += v.toDataURL(); });
    for (var i = 0; i < s.length; ++i) h = (h * 31 + s.charCodeAt(i)) | 0;
    return h;
  }
  var before = digest(), overview = c.level(), from = g.xAxisRange()[0] + 13 * 36e5, to = from + 6e5;
  g.updateOptions({ dateWindow: [from, to] });
  setTimeout(function () {
    var n = 0;
    for (var i = 0; i < g.numRows(); ++i) { var x = g.getValue(i, 0); n += x >= from && x < to; }
    var zoomed = digest(), level = c.level();
    g.resetZoom();
    setTimeout(function () {
      var out = document.createElement('pre');
      out.id = 'result';
      out.textContent = 'result ' + [before !== zoomed, overview, level, n, c.level(),
                                     performance.getEntriesByType('resource').length].join(' ');
      document.body.appendChild(out);
    }, 200);
  }, 200);
}, 100); });
</script>)");
    writeFile(dir / "results/report/zoom.html", html);
    const std::string dom = dir / "dom.html";
    run("(" + chromium(dir) + " --virtual-time-budget=20000 --dump-dom file://" +
            (dir / "results/report/zoom.html") + " >" + dom + ")",
        log);
    const std::string text = readFile(dom);
    const std::string marker = "<pre id=\"result\">result ";
    const std::size_t at = text.find(marker);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 2000);
    // Changed canvas; 2-minute buckets for two days, the 1-s rows of the ten minutes when
    // zoomed, the buckets again after the reset; nothing loaded.
    const std::size_t from = at + marker.size();
    EXPECT_EQ(text.substr(from, text.find('<', from) - from), "true 120 1 600 120 0");

    // In print the static charts stand in for the zoomable one, on A4.
    if (!testing_support::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils missing";
    run(chromium(dir) + " --no-pdf-header-footer --print-to-pdf=" + (dir / "page.pdf") +
            " file://" + page,
        log);
    run("pdftotext " + (dir / "page.pdf") + " " + (dir / "page.txt") + " && (pdfinfo " +
            (dir / "page.pdf") + " >" + (dir / "info.txt") + ")",
        log);
    const std::string printed = readFile(dir / "page.txt");
    EXPECT_NE(printed.find("Whole session:"), std::string::npos);
    EXPECT_NE(printed.find("06/03/2024"), std::string::npos);  // the second day's chart
    EXPECT_EQ(printed.find("Drag to zoom"), std::string::npos);
    EXPECT_NE(readFile(dir / "info.txt").find("(A4)"), std::string::npos);
}

}  // namespace
}  // namespace orv_report
