// Presentations made for tests: a flat document of slides, each filled with
// one colour, turned into a binary presentation by the office suite itself.
// Making one costs the suite's start-up, so each program makes one and
// shares it.
#pragma once

#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/presentation/slidedeck.h"
#include "tests/support/scoped_env.h"

namespace slidetest {

// Slide colours as "#rrggbb"; slide `hidden` (from 0, -1 for none) is
// hidden from the slide show.
inline std::string FlatPresentation(const std::vector<std::string>& colours, int hidden = -1) {
    std::string styles = "<style:style style:name=\"hidden\" style:family=\"drawing-page\">"
                         "<style:drawing-page-properties presentation:visibility=\"hidden\"/></style:style>\n";
    std::string pages;
    for (size_t i = 0; i < colours.size(); ++i) {
        const std::string n = std::to_string(i);
        styles += "<style:style style:name=\"s" + n +
                  "\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"solid\" draw:fill-color=\"" +
                  colours[i] + "\" draw:stroke=\"none\"/></style:style>\n";
        pages += "<draw:page draw:name=\"p" + n + "\"" + (int(i) == hidden ? " draw:style-name=\"hidden\"" : "") +
                 "><draw:rect draw:style-name=\"s" + n +
                 "\" svg:x=\"0cm\" svg:y=\"0cm\" svg:width=\"28cm\" svg:height=\"21cm\"/></draw:page>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
           "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.presentation\">\n"
           "<office:automatic-styles>\n" +
           styles + "</office:automatic-styles>\n<office:body><office:presentation>\n" + pages +
           "</office:presentation></office:body></office:document>\n";
}

// Writes `dir`/deck.ppt with one slide per colour; empty on failure.
inline std::string MakePresentation(const std::string& dir, const std::vector<std::string>& colours,
                                    int hidden = -1) {
    const std::string program = plat::FindSlideConverter();
    if (program.empty()) return {};
    const std::string source = dir + "/deck.fodp";
    std::ofstream(source) << FlatPresentation(colours, hidden);
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QString::fromStdString(program),
              {"--headless", "--norestore", "--nologo", "--nolockcheck",
               "-env:UserInstallation=file://" + QString::fromStdString(dir) + "/profile", "--convert-to", "ppt",
               "--outdir", QString::fromStdString(dir), QString::fromStdString(source)});
    if (!run.waitForFinished(120000)) {
        run.kill();
        run.waitForFinished();
        return {};
    }
    std::error_code ec;
    std::filesystem::remove_all(dir + "/profile", ec);
    const std::string out = dir + "/deck.ppt";
    return std::filesystem::exists(out) ? out : std::string();
}

// A private directory alive until the program ends.
inline const std::string& ScratchDir() {
    static ScopedDir dir;
    return dir.path();
}

// The three-slide presentation of a test program: red, green, blue, the
// green one hidden (it is still a slide).
inline const std::string& ThreeSlides() {
    static const std::string path = [] {
        std::string dir = ScratchDir() + "/three";
        std::filesystem::create_directories(dir);
        return MakePresentation(dir, {"#ff0000", "#00ff00", "#0000ff"}, 1);
    }();
    return path;
}

// A stand-in converter: an executable script named "soffice" in its own
// directory, to be put first in PATH.
inline std::string StandIn(const std::string& name, const std::string& body) {
    const std::string dir = ScratchDir() + "/" + name;
    std::filesystem::create_directories(dir);
    const std::string script = dir + "/soffice";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return dir;
}

// Converter limits for one scope.
class ScopedLimits {
public:
    explicit ScopedLimits(plat::SlideConverterLimits limits) : old_(plat::GetSlideConverterLimits()) {
        plat::SetSlideConverterLimits(limits);
    }
    ~ScopedLimits() { plat::SetSlideConverterLimits(old_); }
    ScopedLimits(const ScopedLimits&) = delete;
    ScopedLimits& operator=(const ScopedLimits&) = delete;

private:
    plat::SlideConverterLimits old_;
};

}  // namespace slidetest
