// The man page vantle(1): a section per command, its synopsis and options from the grammar tables,
// then the files, the environment, the exit statuses and examples.

#include "man_page.h"

#include <cctype>
#include <sstream>

#include "levels.h"

namespace {

// Text for a roff text line: backslashes and dashes escaped, no control character at the start.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string bold(const std::string& text) { return "\\fB" + roff(text) + "\\fR"; }
std::string italic(const std::string& text) { return "\\fI" + roff(text) + "\\fR"; }

std::string invocation(const OptionSpec& option, const std::string& name) {
    return takes_value(option) ? bold(name) + " " + italic(metavar(option)) : bold(name);
}

// Synopsis lines are neither hyphenated nor justified.
std::string synopsis(const Level& level) {
    std::string out = bold("vantle" + (level.words.empty() ? "" : " " + level.key()));
    for (const OptionSpec& option : options_of(level)) {
        if (option.positional) continue;
        const std::string part = invocation(option, option.names.front());
        out += " " + (option.required ? part : "[" + part + "]");
    }
    for (const OptionSpec& option : options_of(level))
        if (option.positional) out += " " + italic(metavar(option));
    if (!level.table.subcommands.empty())
        out += " " + italic("{" + joined(subcommand_words(level), ",") + "}") + " ...";
    return out + "\n";
}

std::string option_entry(const OptionSpec& option) {
    std::vector<std::string> names;
    for (const std::string& name : option.names) names.push_back(bold(name));
    std::string heading = joined(names, ", ");
    if (takes_value(option)) heading += " " + italic(metavar(option));
    if (option.positional) heading = italic(metavar(option));
    std::string text = roff(option.help);
    if (option.required) text += ". Required";
    if (option.default_value && !option.default_value->empty()) text += ". Default: " + roff(*option.default_value);
    if (!option.suggestions.empty())
        text += (option.comma_list ? ". Any of, separated by commas: " : ". One of: ") +
                roff(joined(option.suggestions, ", "));
    return ".TP\n" + heading + "\n" + text + ".\n";
}

// Notes on a command that its option table cannot tell.
std::string command_notes(const std::string& key) {
    if (key == "config")
        return ".PP\nStores the token of an API type in the system keyring (the Secret Service) when one answers "
               "within 300 ms, else base64\\-encoded in \\fI~/.vantle/conf.yaml\\fR with one line on standard error "
               "that says so; \\fB\\-storage\\fR chooses. The API type goes to the file. A token is kept per "
               "API type: \\fB\\-api\\-type\\fR alone switches to a type whose token is stored. "
               "A gitee token is 32 characters of 0\\-9 and a\\-f. With \\fB\\-token \\-\\fR the token is read "
               "from the first line of standard input instead, so that it appears neither in the shell's "
               "history nor in the process list; empty input is an error.\n";
    if (key == "show pr")
        return ".PP\nA repository the service refuses is reported on standard error and the others are listed; "
               "the command then ends with status 1.\n";
    if (key.starts_with("show "))
        return ".PP\nPrints plain lines, an aligned colour table with \\fB\\-p\\fR, or JSON with \\fB\\-j\\fR "
               "(indented with \\fB\\-j \\-p\\fR); \\fB\\-c\\fR keeps only the named columns.\n";
    if (key == "status")
        return ".PP\nSays the API type, the service's addresses, the profile files in use and where the token comes "
               "from (the environment, the file or the keyring), then asks the service "
               "whom the token belongs to. Status 0 when the service accepts the token, 1 otherwise.\n";
    if (key == "api")
        return ".PP\nSends one request to \\fIPATH\\fR below the profile's \\fBapi_url\\fR (it may carry a query) "
               "and prints the answer as JSON in the program's own form; a write's answer that is not JSON is "
               "printed as visible text, an empty one not at all. A path with a scheme, an empty, \\(lq.\\(rq or "
               "\\(lq..\\(rq segment, a backslash, a blank or a control character, or an access_token of its own, "
               "is refused with status 2: the token goes nowhere but below the API's address. The token travels "
               "in the query of a GET and a DELETE; in a POST, PATCH or PUT it is the body field access_token under "
               "the API type gitee and in the query under gitcode. A write is sent once. With "
               "\\fB\\-paginate\\fR (GET only) every page is fetched and the items of all pages are printed "
               "as one JSON list.\n";
    const std::string answer = ".PP\nPrints the service's answer only with \\fB\\-show\\fR.\n";
    if (key == "issue" || key == "pull")
        return answer +
               ".PP\nInside a git work tree, with neither \\fB\\-user\\fR nor \\fB\\-repo\\fR given, both come "
               "from the remote upstream, else origin, else the only remote, when its address is on the service's "
               "web host. \\fB\\-number\\fR also takes the item's web address, which fills all three.\n" +
               (key == "pull"
                    ? ".PP\n\\fB\\-cmd diff\\fR prints the changed files as one unified diff (coloured on a "
                      "terminal; \\fB\\-name\\-only\\fR: the paths). \\fB\\-cmd checkout\\fR fetches the head into "
                      "the branch pr\\-\\fINUMBER\\fR (or \\fB\\-branch\\fR) and switches to it; it moves only a "
                      "branch it made, fast\\-forwards it, and after a force\\-push resets it only while it holds no "
                      "commit of its own. The token reaches git only through its environment.\n"
                    : "");
    return answer;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string command_section(const Level& level) {
    std::string out = ".SH \"" + upper(level.key()) + "\"\n.nh\n.ad l\n" + synopsis(level) + ".ad\n.hy\n.PP\n" + roff(level.table.help) + ".\n" +
                      command_notes(level.key());
    for (const OptionSpec& option : level.table.options) out += option_entry(option);
    return out;
}

const char* const kManTail = R"(.SH FILES
.TP
.I ~/.vantle/conf.yaml
The user configuration: the API type and, where no keyring holds it, the token of that type
.RB ( token )
and of the other
.RB ( gitee_token ,
.BR gitcode_token ),
written by
.BR "vantle config" .
The folder has mode 0700 and the file mode 0600.
.TP
.I ~/.vantle/gitee\-conf.yaml
.TQ
.I ~/.vantle/gitcode\-conf.yaml
A service profile of the user's own: when present, it overrides the installed profile of its type
key by key (in
.BR headers ,
.B requests
and
.B api
entry by entry). It is read under the rules of
.IR conf.yaml ;
the token goes only to the host of the resulting
.BR api_url .
.TP
.I /usr/share/vantle/gitee\-conf.yaml
.TQ
.I /usr/share/vantle/gitcode\-conf.yaml
The service profiles: API address, request header fields, paging, retries, time\-out and the
version text.
.B requests: retry_times
is the number of attempts of a read. A write (POST, PATCH, PUT) is sent once: it goes again only
when the connection could not be made, or after a 429 answer whose Retry\-After asks for at most
60 s. A 5xx or 409 answer, a time\-out or a connection lost after sending ends the command with
status 1 and a line saying that the write may or may not have been made, and the command that
shows what became of it.
The API type
.B gitee
selects the first, any other the second. They are looked up in
.I ../share/vantle
beside the program's own executable, links resolved, so another installation prefix works alike.
.SH ENVIRONMENT
.TP
.B VANTLE_TOKEN
When set and not empty, the access token (in clear) for this run, in place of the stored one: no
configuration file is needed then. It wins over the token in
.IR ~/.vantle/conf.yaml ;
.B config
neither reads nor stores it. It is never printed.
.TP
.B VANTLE_API_TYPE
When set and not empty,
.B gitee
or
.BR gitcode :
the API type for this run, in place of the stored one (any other value is refused).
.TP
.B HOME
The folder that holds
.IR .vantle/conf.yaml .
.TP
.B NO_COLOR
When set to a non\-empty value, the tables of
.B \-p
carry no colour escape sequences; the layout stays the same.
.TP
.B SSL_CERT_FILE
A file of trusted certificate authorities in PEM form, used instead of the system's CA bundle
to verify the service's certificate (for example a company's own authority).
Certificates are always verified.
.TP
.B SSL_CERT_DIR
A folder of trusted certificate authorities, hashed as OpenSSL expects, used instead of the
system's certificate folder.
.TP
.BR https_proxy ", " HTTPS_PROXY ", " http_proxy ", " all_proxy ", " no_proxy
Proxies, as libcurl reads them: a proxy address for HTTPS requests, for plain HTTP requests, or
for both, and a comma\-separated list of host names to reach directly.
.SH "EXIT STATUS"
.TP
.B 0
The command completed, or help (\-h) or the version was shown.
.TP
.B 1
The command failed, or the command line named no command (\fBvantle\fR or \fBvantle show\fR alone,
which also print the help), named columns that match no title, or gave a token of the wrong form or a
review or test state other than pass or reset; one line on standard error tells why.
.TP
.B 2
The command line was rejected by the parser (an unknown option, a required option missing, a value
outside its choices or not UTF\-8, an option that the word of \fB\-cmd\fR needs missing, a pull
request number that is not digits); the usage and the reason are on standard error.
A value that goes
into an address (a user, a repository, a number) is rejected when it is empty, is
.B .\&
or
.BR .. ,
or holds
.BR / ,
.BR ? ,
.BR # ,
.BR % ,
.BR \e ,
a blank or a control character; the repository of
.B show pr \-name
is \fIowner\fB/\fIname\fR.
.SH EXAMPLES
Store a gitee token kept in a file, without putting it on the command line:
.PP
.RS
.EX
vantle config \-token \- < ~/gitee\-token
.EE
.RE
.PP
Your open issues as a table, newest first:
.PP
.RS
.EX
vantle show issue \-state open \-p
.EE
.RE
.PP
The repositories of an organisation as a table of two columns:
.PP
.RS
.EX
vantle show repo \-owner src\-kestrune \-p \-c full_name,state
.EE
.RE
.PP
Approve the review of a pull request:
.PP
.RS
.EX
vantle pull \-cmd review \-user kestrune \-repo alpha \-number 7 \-state pass
.EE
.RE
.PP
Look at a pull request's changes, then try them in a branch of their own, the repository taken
from the current clone's remote:
.PP
.RS
.EX
vantle pull \-cmd diff \-number 7
vantle pull \-cmd checkout \-number https://gitee.com/kestrune/alpha/pulls/7
.EE
.RE
.PP
Any endpoint of the API: every open issue of a repository, all pages, as indented JSON; then a
label created:
.PP
.RS
.EX
vantle api repos/kestrune/alpha/issues \-f state=open \-paginate \-p
vantle api \-X POST repos/kestrune/alpha/labels \-f name=bug \-f color=d73a4a
.EE
.RE
)";

}  // namespace

std::string man_page(const std::string& version) {
    const std::vector<Level> levels = all_levels();
    const Level& main = levels.front();
    std::ostringstream out;
    out << ".\\\" Man page of vantle. Generated from the program's grammar tables; do not edit.\n"
        << ".TH VANTLE 1 \"\" \"vantle " << roff(version) << "\" \"User Commands\"\n"
        << ".SH NAME\nvantle \\- command\\-line client for the gitee and gitcode code\\-hosting services\n"
        << ".SH SYNOPSIS\n.nh\n.ad l\n";
    bool first = true;
    for (const Level& level : levels) {
        if (!level.table.subcommands.empty() && !level.words.empty()) continue;
        out << (first ? "" : ".br\n") << synopsis(level);
        first = false;
    }
    out << ".ad\n.hy\n.SH DESCRIPTION\n" << roff(main.table.help) << ".\n.PP\n"
        << "Store a personal access token once with \\fBvantle config\\fR; then list your projects, issues "
           "and pull requests and the repositories of the community organisations, fork repositories, and "
           "manage issues and pull requests. The API type chosen with the token selects the service, gitee or "
           "gitcode.\n"
        << ".PP\nEvery option also answers to its two\\-dash name (\\fB\\-\\-limit\\fR for \\fB\\-limit\\fR), "
           "and \\fB=\\fR joins a value to either name. \\fBvantle help\\fR [\\fISUBCOMMAND\\fR...] prints "
           "the help of a command, as \\fB\\-h\\fR does.\n"
        << ".SH OPTIONS\n";
    for (const OptionSpec& option : options_of(main)) out << option_entry(option);
    for (const Level& level : levels)
        if (level.table.subcommands.empty()) out << command_section(level);
    out << kManTail;
    return out.str();
}
