// The message parser: whatever a peer sends, parsing is quiet and the parts fit together.

#include "fuzzcheck.h"
#include "stars/amsg.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(countDebugMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // Set to 0 for each input, so that only what parse() writes is counted.
    debugMessages = 0;
    AMsg m;
    const bool valid = m.parse(text);
    fuzzCheck(debugMessages == 0, "parsing wrote to the debug output");
    fuzzCheck(valid == m.valid, "the result is not the record's validity");
    fuzzCheck(!m.line.contains(u'\r') && !m.line.contains(u'\n'), "line ends kept");

    if (valid) {
        fuzzCheck(m.header == m.from + u'>' + m.to, "header is not from > to");
        // Together with the header check this fixes the split: for "a>b>c" only the sender "a" and
        // the receiver "b>c" pass.
        fuzzCheck(!m.from.contains(u'>'), "sender holds the first '>'");
        // Either there is no child part or a dot joins the two; which dot splits "a.b.c" is not
        // checked here.
        fuzzCheck(m.from == m.fromNode || m.from == m.fromNode + u'.' + m.fromChild,
                  "sender split wrongly");
        fuzzCheck(m.to == m.toNode || m.to == m.toNode + u'.' + m.toChild,
                  "receiver split wrongly");
        fuzzCheck(m.kind == AMsg::Ans || m.kind == AMsg::Event || m.kind == AMsg::Ask,
                  "valid message without a kind");
        fuzzCheck(m.line.endsWith(m.paramText), "parameter text is not the end of the line");
        int quoteEnded = 0;
        int notEnded = 0;
        // The splitter needs both counters, but their values are not used here: malformed quoting
        // has to give the same items, without a warning.
        fuzzCheck(m.params == referenceItems(m.paramText, quoteEnded, notEnded),
                  "parameters differ from the reference splitter");
        // value(0) gives an empty string for an empty list, so a message without parameters must
        // have an empty firstParam.
        fuzzCheck(m.firstParam == m.params.value(0), "first parameter is not the first");
    } else {
        fuzzCheck(m.kind == AMsg::Unset && m.params.isEmpty(), "invalid message with parts");
    }

    AMsg again;
    // A fresh object takes the line as the first parse kept it, so nothing can carry over from m.
    // Invalid input has to stay invalid too.
    fuzzCheck(again.parse(m.line) == valid && again.params == m.params && again.command == m.command
                  && again.kind == m.kind,
              "parsing the parsed line again gives another message");
    return 0;
}
