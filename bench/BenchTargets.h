#pragma once

// How every benchmark program states its verdict, so that scripts/run-bench can list the misses:
// one line per target,
//     target <name>: <measured> <unit> (limit <op> <limit>) PASS
// (MISS in place of PASS when the figure is outside its limit or could not be measured), then
//     verdict: PASS|MISS (...)
// and the program exits 1 when any target missed, 0 otherwise.
#include <cstdio>
#include <optional>
#include <string>

namespace qv::bench {

enum class Limit { AtMost, AtLeast };

class Targets {
public:
    // Prints the target's line; true when it passed.
    bool check(const std::string& name, double measured, const std::string& unit, double limit,
               Limit kind = Limit::AtMost) {
        const bool pass = kind == Limit::AtMost ? measured <= limit : measured >= limit;
        std::printf("target %s: %.2f %s (limit %s %g) %s\n", name.c_str(), measured, unit.c_str(),
                    kind == Limit::AtMost ? "<=" : ">=", limit, pass ? "PASS" : "MISS");
        std::fflush(stdout);
        count(pass);
        return pass;
    }

    // A figure that is absent (its case failed or did not run) is not measured.
    bool check(const std::string& name, std::optional<double> measured, const std::string& unit,
               double limit, Limit kind = Limit::AtMost) {
        if (!measured) {
            unmeasured(name, "its case did not run", unit, limit, kind);
            return false;
        }
        return check(name, *measured, unit, limit, kind);
    }

    // A target whose figure could not be taken counts as missed.
    void unmeasured(const std::string& name, const std::string& why, const std::string& unit,
                    double limit, Limit kind = Limit::AtMost) {
        std::printf("target %s: not measured, %s %s (limit %s %g) MISS\n", name.c_str(),
                    why.c_str(), unit.c_str(), kind == Limit::AtMost ? "<=" : ">=", limit);
        std::fflush(stdout);
        count(false);
    }

    // Prints the verdict line and returns the exit status.
    int verdict() const {
        if (total_ == 0) {
            std::printf("verdict: PASS (no targets; the figures above are for information)\n");
        } else if (missed_ == 0) {
            std::printf("verdict: PASS (%d of %d targets met)\n", total_, total_);
        } else {
            std::printf("verdict: MISS (%d of %d targets missed)\n", missed_, total_);
        }
        std::fflush(stdout);
        return missed_ == 0 ? 0 : 1;
    }

private:
    void count(bool pass) {
        ++total_;
        if (!pass) ++missed_;
    }

    int total_ = 0;
    int missed_ = 0;
};

}  // namespace qv::bench
