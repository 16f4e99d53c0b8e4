// The demo session's report rendered by headless Chromium (Debian's, so on Linux only): the
// demo generator, orv_cmd and orv_report run as programs, and the screenshot shows the figures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orv_report {
namespace {

using testing_support::readFile;
using testing_support::TempDir;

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
    const char* chromium = "/usr/bin/chromium";
    if (!testing_support::exists(chromium)) GTEST_SKIP() << "Debian chromium is not installed";
    TempDir dir;
    const std::string log = dir / "log.txt";
    const auto run = [&](const std::string& command) {
        ASSERT_EQ(std::system((command + " >>" + log + " 2>&1").c_str()), 0) << command << "\n"
                                                                             << readFile(log);
    };
    run("cd " + dir.path() + " && " ORV_DEMO_PATH " --out demo-session");
    run(std::string(ORV_CMD_PATH) + " -s " + (dir / "demo-session") + " -d " + (dir / "results") +
        " -leq 1 -i 1 -oct 3 Z F -bpf 500 2000 A F -csv");
    run(std::string(ORV_REPORT_PATH) + " " + (dir / "results"));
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
    run(std::string(chromium) +
        " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--hide-scrollbars "
        "--user-data-dir=" +
        (dir / "profile") + " --window-size=1000,1400 --screenshot=" + png + " file://" + page);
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

}  // namespace
}  // namespace orv_report
