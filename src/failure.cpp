#include "failure.h"

#include <array>

#include "api/answer.h"
#include "api/requests_api.h"

namespace {

// The two prefixes, defined and applied here alone.
constexpr std::string_view kReported = "Abnormal exit, error: ";
constexpr std::string_view kDiagnostic = "vantle: error: ";

// `message` behind `prefix`, unless it already begins with the prefix without its last blank, so
// that a message carrying the prefix never gets it twice.
std::string with_prefix(std::string_view prefix, const std::string& message) {
    const std::string_view test = prefix.ends_with(' ') ? prefix.substr(0, prefix.size() - 1) : prefix;
    return message.starts_with(test) ? message : std::string(prefix) + message;
}

// In the order of FailureKind.
constexpr std::array<FailureRow, 8> kTable = {{
    {FailureKind::rejected_command_line, "rejected command line", "", 2, false},
    {FailureKind::refused, "refused", kReported, 1, false},
    {FailureKind::configuration, "configuration", kReported, 1, false},
    {FailureKind::refused_request, "refused request", kReported, 1, true},
    {FailureKind::rate_limited, "rate limited", kReported, 1, false},
    {FailureKind::transport, "transport", kDiagnostic, 1, false},
    {FailureKind::unreadable_answer, "unreadable answer", kDiagnostic, 1, false},
    {FailureKind::internal, "internal", kDiagnostic, 1, false},
}};

}  // namespace

const FailureRow& failure_row(FailureKind kind) { return kTable.at(static_cast<size_t>(kind)); }

Failure failure_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ParserExit&) {
        return {FailureKind::rejected_command_line, ""};
    } catch (const BaseCustomException& e) {
        return {e.kind, e.message};
    } catch (const TransportError& e) {
        return {FailureKind::transport, e.what()};
    } catch (const UnreadableAnswer& e) {
        return {FailureKind::unreadable_answer, e.what()};
    } catch (const std::exception& e) {
        return {FailureKind::internal, e.what()};
    } catch (...) {
        return {FailureKind::internal, "unexpected failure"};
    }
}

std::string failure_line(const Failure& failure) {
    const FailureRow& row = failure_row(failure.kind);
    // Without a message the failure was reported where it happened (the repositories `show pr`
    // went on past): only its status is left.
    if (row.kind == FailureKind::rejected_command_line || failure.message.empty()) return "";
    return with_prefix(row.prefix, failure.message);
}
