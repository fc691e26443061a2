#pragma once
// A throwaway PostgreSQL cluster for one test program: made with initdb in a temporary folder at
// first use, reachable only through a Unix socket in that folder (no TCP port at all), stopped and
// removed when the program ends. PostgreSQL refuses to run as root, so under root (CI) its
// programs run as the unprivileged user "nobody". Each caller gets a database of its own.
//
// Missing PostgreSQL programs are a failure, not a skip: the production store must be tested.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#ifndef ORCHARD_PG_BINDIR
#define ORCHARD_PG_BINDIR ""
#endif

namespace server_test {

class PostgresCluster {
public:
    static PostgresCluster& instance() {
        static PostgresCluster cluster;
        return cluster;
    }

    // Empty when the cluster runs; otherwise why it does not.
    const std::string& problem() const { return problem_; }

    // A new, empty database; "" after a failure, with problem() saying why.
    std::string newDatabaseUrl() {
        if (!problem_.empty()) return {};
        const std::string name = "orchard_test_" + std::to_string(++databases_);
        if (!run(bin("createdb") + " -h '" + dir_ + "' -p " + kPort + " -U orchard " + name, false)) {
            problem_ = "createdb failed: " + lastOutput_;
            return {};
        }
        return urlOf(name);
    }

    std::string urlOf(const std::string& database) const {
        return "postgresql:///" + database + "?host=" + dir_ + "&port=" + kPort + "&user=orchard";
    }

    ~PostgresCluster() {
        if (started_) run(bin("pg_ctl") + " -D '" + dir_ + "/data' -m immediate -w stop", true);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

private:
    static constexpr const char* kPort = "5432";

    PostgresCluster() {
        const std::string bindir = ORCHARD_PG_BINDIR;
        if (bindir.empty() || !std::filesystem::exists(bindir + "/initdb") || !std::filesystem::exists(bindir + "/pg_ctl")) {
            problem_ = "PostgreSQL server programs (initdb, pg_ctl) were not found at configure time; install "
                       "the Debian package postgresql (scripts/setup) and configure again";
            return;
        }
        // /tmp rather than $TMPDIR: the server's user must be able to reach the folder, and a Unix
        // socket path may not be longer than about 100 bytes.
        std::string pattern = "/tmp/reward-pg-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            problem_ = "no temporary folder for the cluster";
            return;
        }
        dir_ = pattern;
        asRoot_ = geteuid() == 0;
        if (asRoot_ && chown(dir_.c_str(), 65534, 65534) != 0) {
            problem_ = "cannot give the cluster folder to nobody";
            return;
        }
        if (!run(bin("initdb") + " -D '" + dir_ + "/data' -U orchard --auth=trust -E UTF8 --no-sync --locale=C.UTF-8", true)) {
            problem_ = "initdb failed: " + lastOutput_;
            return;
        }
        const std::string options = "-k " + dir_ + " -p " + kPort +
                                    " -c listen_addresses= -c fsync=off -c synchronous_commit=off"
                                    " -c full_page_writes=off -c max_connections=200";
        if (!run(bin("pg_ctl") + " -D '" + dir_ + "/data' -l '" + dir_ + "/server.log' -w -t 30 -o '" + options + "' start",
                 true)) {
            problem_ = "pg_ctl start failed: " + lastOutput_ + readFile(dir_ + "/server.log");
            return;
        }
        started_ = true;
    }

    std::string bin(const char* program) const { return std::string(ORCHARD_PG_BINDIR) + "/" + program; }

    // Runs a command (as nobody under root when `asServer`), keeping its output for messages.
    bool run(const std::string& command, bool asServer) {
        const std::string out = dir_ + "/command.out";
        std::string line = (asServer && asRoot_ ? "runuser -u nobody -- " : "") + command + " >'" + out + "' 2>&1";
        const int rc = std::system(line.c_str());
        lastOutput_ = readFile(out);
        return rc == 0;
    }

    static std::string readFile(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string dir_;
    std::string problem_;
    std::string lastOutput_;
    bool asRoot_ = false;
    bool started_ = false;
    std::atomic<int> databases_{0};
};

} // namespace server_test
