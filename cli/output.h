#pragma once
// Standard output that knows whether it arrived. A table redirected to a full
// disk or a closed descriptor must end in a message and a failing exit code,
// never in exit 0 with a truncated or empty file.

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace lokra {
class WholeFile;
}

namespace lokra::cli {

// A buffered stream buffer over a file descriptor. It keeps the first write
// error and drops everything after it, so that no later, smaller write can
// make a partial output look whole.
class CheckedOutput : public std::streambuf {
public:
    explicit CheckedOutput(int fd);
    // Into `file` (--output), whose own rule decides what a failure is.
    explicit CheckedOutput(WholeFile& file);
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;

    // Writes what is buffered; false once any write has failed.
    bool Flush();
    // Flush, and the end of the text: a UTF-8 sequence that a Windows
    // console was still waiting for the rest of goes out as U+FFFD.
    bool FlushToTheEnd();
    // The system's reason for the first failure, "" while there was none.
    const std::string& Failure() const { return failure_; }
    // Whether a command has said itself what the failure cost
    // (TakeOutputFailure), so that FinishOutput adds nothing.
    bool FailureReported() const { return reported_; }
    void MarkFailureReported() { reported_ = true; }
    // Whether the output is the command's answer also when it exits 1
    // (KeepOutputOnFailure).
    bool KeptOnFailure() const { return keptOnFailure_; }
    void KeepOnFailure() { keptOnFailure_ = true; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    bool WriteAll(const char* data, std::size_t size);
#ifdef _WIN32
    bool WriteToConsole(void* console, const char* data, std::size_t size, bool last);
    // The start of a UTF-8 sequence whose other bytes a console is to get
    // with the next write: it takes whole characters only.
    std::string consolePending_;
#endif

    int fd_ = -1;
    WholeFile* file_ = nullptr;
    std::string failure_;
    bool reported_ = false;
    bool keptOnFailure_ = false;
    char buffer_[1 << 16];
};

// How much of `text` is whole characters: all of it but the start of a UTF-8
// sequence at its end whose last bytes are still to come (1 to 3 bytes).
// Bytes that are no UTF-8 at all count as whole (a console shows U+FFFD).
std::size_t WholeUtf8Length(std::string_view text);

// Text on its way to a stream (standard output, checked), gathered in a
// buffer that goes out whenever it has grown past a chunk: a command appends
// its rows to a string as it makes them, and the stream sees few, large
// writes. What is left goes out on destruction.
class OutputText {
public:
    explicit OutputText(std::ostream& out);
    ~OutputText();
    OutputText(const OutputText&) = delete;
    OutputText& operator=(const OutputText&) = delete;

    // Append to it, then call Ready().
    std::string& Buffer() { return buffer_; }
    void Append(std::string_view text) {
        buffer_.append(text);
        Ready();
    }
    // Sends the buffer once it has grown past a chunk.
    void Ready() {
        if (buffer_.size() >= kChunk) Send();
    }
    void Send();
    // The stream has failed: nothing more will arrive, and there is no point
    // in making more (the failure is reported as for any lost output).
    bool Failed() const;

private:
    static constexpr std::size_t kChunk = std::size_t{1} << 16;
    std::ostream& out_;
    std::string buffer_;
};

// Puts /dev/null, opened for reading only, on descriptors 0 to 2 where they
// are closed: a file the command opens (the user file above all) must never
// become its standard output or error, and a write to a closed standard
// output must still fail (a read-only descriptor refuses it). Nothing on
// Windows, where the user file is no C runtime descriptor.
void ReserveStandardDescriptors();

// Flushes `out`; if any of the output was lost, says so on `err` and turns
// the exit code into 2, unless the command took the failure to report it
// itself (TakeOutputFailure): then its exit code stands.
int FinishOutput(int exitCode, CheckedOutput& out, std::ostream& err);

// -o FILE, --output FILE: while the command runs, what it writes to standard
// output goes into FILE instead, whole or not at all (catalogue/whole_file.h).
// FILE takes it when the command ends with exit 0, or with exit 1 where the
// output is itself the answer (KeepOutputOnFailure); a refusal, bad usage or
// a failed write leave FILE as it was. "-" is standard output.
class OutputRedirection {
public:
    OutputRedirection();
    ~OutputRedirection();  // as Cancel
    OutputRedirection(const OutputRedirection&) = delete;
    OutputRedirection& operator=(const OutputRedirection&) = delete;

    // The option, on a command that writes a result.
    void AddOption(CLI::App& cmd);
    // Ends the redirection, and gives FILE the output or leaves it as it was
    // by the rule above; a failed write is said on `err` and turns the exit
    // code into 2. Without --output, `exitCode` as it is.
    int Finish(int exitCode, std::ostream& err);
    // Ends the redirection, FILE left as it was (--help, bad usage).
    void Cancel();

private:
    void Begin(const std::string& path);

    std::string path_;
    std::unique_ptr<WholeFile> file_;
    std::unique_ptr<CheckedOutput> buffer_;
    std::streambuf* previous_ = nullptr;
};

// For a command whose output is its answer also when it exits 1 (decode's
// report of a failed check, a batch's rows): --output keeps it then too.
void KeepOutputOnFailure(std::ostream& out);

// For a command whose output is not all it did (add: the value is stored
// whatever becomes of the message), so that it can say what was done and what
// was lost: flushes `out` now and returns why some of its output was lost, ""
// when all of it arrived. A failure returned here is the caller's to report.
std::string TakeOutputFailure(std::ostream& out);

}  // namespace lokra::cli
