// The whole report: report.json and the pages from a directory of generated sessions (with a
// bad row, a damaged file and an empty session), and every figure on a page found in
// report.json.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "generated_results.h"
#include "orv_report/json_reader.h"
#include "orv_report/report.h"
#include "support/test_support.h"

namespace orv_report {
namespace {

using namespace report_test;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// The page without its style sheets and scripts (the chart library's).
std::string markup(std::string html) {
    for (const char* element : {"style", "script"})
        for (std::size_t at; (at = html.find(std::string("<") + element)) != std::string::npos;)
            html.erase(at, html.find(std::string("</") + element + ">", at) - at);
    return html;
}

// The text a reader sees: no style sheets, scripts or tags.
std::string visibleText(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (char c : markup(html)) {
        if (c == '<' || c == '>')
            inTag = c == '<', text += ' ';
        else if (!inTag)
            text += c;
    }
    return text;
}

// Figures (numbers with a decimal), dates dd/mm/yyyy and clock times hh:mm in a text, each
// with the minus sign before it.
std::vector<std::string> tokens(const std::string& t) {
    static const std::regex token(R"(-?(\d\d/\d\d/\d{4}|\d\d:\d\d|\d+\.\d+))");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(t.begin(), t.end(), token); it != std::sregex_iterator();
         ++it)
        out.push_back(it->str());
    return out;
}

void collect(const Json& j, std::set<std::string>& numbers, std::string& strings) {
    if (j.type == Json::Number) numbers.insert(j.raw);
    if (j.type == Json::String) strings += j.str + "\n";
    for (const Json& i : j.items) collect(i, numbers, strings);
    for (const auto& [k, v] : j.members) collect(v, numbers, strings);
}

// Every figure (a number with a decimal), date and clock time on the page is in report.json.
void expectFiguresFromJson(const std::string& page, const Json& json) {
    std::set<std::string> numbers;
    std::string strings;
    collect(json, numbers, strings);
    std::size_t checked = 0;
    for (const std::string& t : tokens(visibleText(page))) {
        ++checked;
        EXPECT_TRUE(numbers.count(t) || strings.find(t) != std::string::npos)
            << t << " is not in report.json";
    }
    EXPECT_GT(checked, 10U);
}

TEST(Report, JsonAndPagesOfSeveralSessions) {
    TempDir dir;
    Header h;  // 12:00-14:00, 15 minutes
    std::vector<Row> rows;
    for (Seconds t = at(0, 12, 15); t <= h.end; t += 900)
        rows.push_back({t, t < at(0, 13, 1) ? 50.0 : 70.0});
    writeFile(dir / "Alpha.csv", statFile(StatKind::General, "", h, rows));
    writeFile(dir / "20240305_12.csv",
              rawFile("Site", "TL40217", at(0, 12), std::vector<double>(36000, 50.4)));
    std::string betaText = statFile(StatKind::General, "", h, rows);
    betaText.replace(betaText.find("\"70.0\""), 6, "\"seventy\"");  // line 26
    writeFile(dir / "Beta/GEN_A_15_F.csv", betaText);
    writeFile(dir / "Gamma.csv", statFile(StatKind::General, "", h, {}));
    writeFile(dir / "Delta.csv", statFile(StatKind::General, "", h, rows).substr(0, 500));

    // An exclusions file with a bad line: named, and nothing is written.
    Options o;
    o.resultsDir = dir.path();
    o.exclusionsFile = dir / "excluded.csv";
    writeFile(o.exclusionsFile, "2024-03-05 12:30:00,2024-03-05 12:00:00,wind\n");
    const Outcome refused = writeReport(o);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.problems,
              std::vector<std::string>{o.exclusionsFile + ":1: the end is not after the start"});
    EXPECT_FALSE(testing_support::exists(dir / "report"));

    writeFile(o.exclusionsFile, "2024-03-05 12:30:00,2024-03-05 12:45:00,wind\n");
    o.periods = {6, 18, 22};
    Report report;
    const Outcome out = writeReport(o, &report);
    ASSERT_TRUE(out.written) << out.error;
    EXPECT_EQ(out.sessions, 3U);
    ASSERT_EQ(out.problems.size(), 2U);
    EXPECT_NE(out.problems[0].find("Delta.csv:"), std::string::npos);
    EXPECT_NE(out.problems[1].find("Beta/GEN_A_15_F.csv:26: row not readable"), std::string::npos);

    const std::string reportDir = dir / "report";
    const Json json = parseJson(readFile(reportDir + "/report.json")).value();
    const Json& sessions = json["sessions"];
    ASSERT_EQ(sessions.items.size(), 3U);
    // Sessions of the flat layout come first.
    const Json &alpha = sessions[0], &gamma = sessions[1], &beta = sessions[2];
    EXPECT_EQ(alpha["name"].str, "Alpha");
    // 3 x 50 dB and 4 x 70 dB in power: 12:30-12:45 is excluded.
    EXPECT_EQ(alpha["Leq"]["level"].raw, "67.6");
    EXPECT_EQ(alpha["Leq"]["coverage"].raw, "87.5");
    EXPECT_EQ(alpha["hours"][0]["Leq"]["level"].raw, "50.0");
    EXPECT_EQ(alpha["days"][0]["Lday"]["coverage"].raw, "14.6");  // 1.75 h of 06-18
    EXPECT_TRUE(alpha["days"][0]["Lday"]["flagged"].b);
    EXPECT_EQ(alpha["days"][0]["LAeq,16h"]["level"].raw, "67.6");
    // The audio check compares what was measured, exclusions or not.
    EXPECT_EQ(alpha["quality"]["audio_hours"][0]["difference"].raw, "0.4");
    EXPECT_EQ(beta["layout"].str, "sub-directory (-bin)");
    EXPECT_EQ(beta["problems"].items.size(), 1U);
    EXPECT_EQ(beta["quality"]["gaps"]["count"].raw, "1");  // the unreadable row's interval
    EXPECT_EQ(gamma["name"].str, "Gamma");
    EXPECT_TRUE(gamma["empty"].b);
    EXPECT_TRUE(gamma["Lden"]["level"].isNull());

    const std::string index = readFile(reportDir + "/index.html");
    for (const char* page : {"Alpha.html", "Beta.html", "Gamma.html"})
        EXPECT_NE(index.find(std::string("href=\"") + page), std::string::npos) << page;
    EXPECT_NE(readFile(reportDir + "/Gamma.html").find("hold no rows"), std::string::npos);
    EXPECT_NE(readFile(reportDir + "/Alpha.html").find("day 06:00&ndash;18:00"), std::string::npos);
    for (const char* page : {"index.html", "Alpha.html", "Beta.html"}) {
        SCOPED_TRACE(page);
        const std::string html = readFile(reportDir + "/" + page);
        // Nothing from the network or another file (the browser test checks it at run time).
        EXPECT_EQ(markup(html).find("src="), std::string::npos);
        EXPECT_EQ(markup(html).find("http"), std::string::npos);
        expectFiguresFromJson(html, json);
    }
}

}  // namespace
}  // namespace orv_report
