// The stand-in of the organization's server: plays a fictitious rental
// organisation on 127.0.0.1 for trying, demonstrating and testing the
// application end to end.
//
//   nurv_standin_server --data DIR [--port N] [--reset] [--seed FILE]
//                       [--seed-time ISO-8601] [--signing-key FILE]
//
// The state lives in DIR/standin_state.json and every request is logged to
// DIR/requests.log. Without a state file, or with --reset, the state starts
// over from the seed under a new demo epoch. Port 0 (the default) takes a
// free port; the port is printed as "listening on http://127.0.0.1:PORT".
// The seed's times move so that its anchor falls on the moment of the start
// from the seed, or on --seed-time (tests that run on a clock of their own).
// With --signing-key (the demo build's secret key file, mode 0600) the
// stand-in publishes signed settings and rules under that key. A test on a
// clock of its own moves the stand-in's clock forward to its time with
// POST /standin/control/clock {"now": ...}.

#include "core/base/clock.h"
#include "server_answers/loopback_http_server.h"
#include "standin_clock.h"
#include "standin_routes.h"
#include "standin_signing.h"
#include "standin_state.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

struct StandinArguments {
    fs::path data;
    fs::path seed;
    fs::path signingKey;
    int port = 0;
    bool reset = false;
    std::optional<nurv::Instant> seedTime;
};

constexpr const char* kStandinUsage =
    "usage: nurv_standin_server --data DIR [--port N] [--reset] [--seed FILE] [--seed-time ISO-8601]"
    " [--signing-key FILE]\n";

std::optional<StandinArguments> readStandinArguments(const QStringList& arguments) {
    StandinArguments read;
    read.seed = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "standin_seed.json";
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (name == QStringLiteral("--reset")) {
            read.reset = true;
        } else if (name == QStringLiteral("--data") && hasValue) {
            read.data = fs::path(arguments[++i].toStdString());
        } else if (name == QStringLiteral("--signing-key") && hasValue) {
            read.signingKey = fs::path(arguments[++i].toStdString());
        } else if (name == QStringLiteral("--seed") && hasValue) {
            read.seed = fs::path(arguments[++i].toStdString());
        } else if (name == QStringLiteral("--seed-time") && hasValue) {
            read.seedTime = nurv::Instant::parseIso8601(arguments[++i].toStdString());
            if (!read.seedTime) return std::nullopt;
        } else if (name == QStringLiteral("--port") && hasValue) {
            bool ok = false;
            read.port = arguments[++i].toInt(&ok);
            if (!ok || read.port < 0 || read.port > 65535) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (read.data.empty()) return std::nullopt;
    return read;
}

nurv::Json readSeedFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw std::runtime_error("no seed file at " + path.string());
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const std::optional<nurv::Json> seed = nurv::tryParseJson(text);
    if (!seed) throw std::runtime_error("seed file " + path.string() + " is not JSON");
    return *seed;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::optional<StandinArguments> arguments = readStandinArguments(QCoreApplication::arguments());
    if (!arguments) {
        std::cerr << kStandinUsage;
        return 2;
    }
    const fs::path stateFile = arguments->data / "standin_state.json";
    const fs::path requestLog = arguments->data / "requests.log";
    nurv::standin::StandinClock clock(nurv::Clock::system());
    std::optional<nurv::standin::StandinState> state;
    std::optional<nurv::standin::StandinSigningKey> signingKey;
    try {
        if (!arguments->signingKey.empty())
            signingKey.emplace(nurv::standin::StandinSigningKey::fromFile(arguments->signingKey));
        if (arguments->reset || !fs::exists(stateFile)) {
            const nurv::Instant now = arguments->seedTime.value_or(clock.now());
            nurv::Json fresh =
                nurv::standin::stateFromSeed(readSeedFile(arguments->seed), now, nurv::standin::newDemoEpoch(now));
            state.emplace(nurv::standin::StandinState::create(stateFile, std::move(fresh)));
            std::ofstream(requestLog, std::ios::trunc).flush();
        } else {
            state.emplace(stateFile);
        }
    } catch (const std::exception& failure) {
        std::cerr << "standin: " << failure.what() << "\n";
        return 1;
    }
    nurv::serving::LoopbackHttpServer server(&clock, static_cast<quint16>(arguments->port));
    if (!server.isListening()) {
        std::cerr << "standin: cannot listen on 127.0.0.1:" << arguments->port << ": "
                  << server.errorString().toStdString() << "\n";
        return 1;
    }
    nurv::standin::installStandinRoutes(server, *state, requestLog, clock, signingKey ? &*signingKey : nullptr,
                                        &clock);
    std::cout << "listening on " << server.baseUrl() << " (demo epoch " << state->demoEpoch() << ")"
              << (signingKey ? ", signing settings and rules" : "") << std::endl;
    return QCoreApplication::exec();
}
