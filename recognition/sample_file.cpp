// The one reader of sample files (into a sample set), and the preparation of one character's
// sample from it: sample_point and the sample statistics of state.h.
#include "recognition/sample_file.h"

#include <sys/stat.h>

#include <cstdarg>

// Joins the bytes low byte first, whatever the host's byte order or the alignment of the bytes.
// Each is widened to unsigned before its shift, as a high fourth byte would not fit a signed int;
// FF FF FF FF gives -1.
static int32_t word_at(const unsigned char* bytes)
{
    const uint32_t word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(word);
}

static std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));
static std::string line(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// "record 5 ('5')" for the first block, "block 2 record 5 ('5')" for the others.
static std::string record_name(int32_t index)
{
    const int32_t b = index / MAX_CHAR, c = index % MAX_CHAR;
    const std::string record = line("record %d ('%c')", c, char_table[c]);
    return b == 0 ? record : line("block %d ", b) + record;
}

// Walks the bytes record by record. A record enters count and first only once it has passed every
// check, so the set stays sound up to the fault.
void parse_sample_set(const unsigned char* bytes, size_t size, const char* path, sample_set& set)
{
    set = sample_set();
    set.path = path;
    // One block more than a run matches is read, so that check_samples can tell a file with too
    // many blocks from one with exactly MAX_BLOCK.
    const int32_t most = (MAX_BLOCK + 1) * MAX_CHAR;
    size_t at = 0;
    bool blocks_whole = true;
    // at never passes size, so the subtraction cannot wrap; one to three bytes left at the end are
    // dropped without a fault.
    while (set.records() < most && size - at >= 4) {
        const int32_t index = set.records();
        const int32_t count = word_at(bytes + at);
        const char* file = set.path.c_str();
        if (count > MAX_POINT) {
            set.fault = line("bad sample file %s: %s has %d points, more than %d\n", file,
                             record_name(index).c_str(), count, MAX_POINT);
            break;
        }
        const int32_t points = count > 0 ? count : 0;
        const size_t end = at + 4 + 8 * static_cast<size_t>(points);
        if (end > size) {
            set.fault = line("bad sample file %s: %s ends after %d of its %d points\n", file,
                             record_name(index).c_str(), static_cast<int32_t>((size - at - 4) / 8), count);
            break;
        }
        const size_t point_base = set.points.size();
        for (int32_t i = 0; i < points && set.fault.empty(); ++i) {
            const int32_t x = word_at(bytes + at + 4 + 8 * i);
            const int32_t y = word_at(bytes + at + 8 + 8 * i);
            if (x < 0 || x >= SAMPLE_GRID || y < 0 || y >= SAMPLE_GRID)
                set.fault = line("bad sample file %s: %s point %d at (%d, %d) is outside the "
                                 "300 x 300 grid\n",
                                 file, record_name(index).c_str(), i, x, y);
            set.points.push_back(x);
            set.points.push_back(y);
        }
        // Takes back the points already appended for this record, the bad one included, so that
        // points holds only what count and first describe.
        if (!set.fault.empty()) {
            set.points.resize(point_base);
            break;
        }
        set.count.push_back(count);
        // first counts points, not integers: 6 integers stored before give 3.
        set.first.push_back(static_cast<uint32_t>(point_base / 2));
        // A negative count ends the whole blocks for good, though the records after it are still
        // read.
        if (count < 0)
            blocks_whole = false;
        if (blocks_whole && set.records() % MAX_CHAR == 0)
            set.whole_blocks = set.records() / MAX_CHAR;
        at = end;
    }
    if (!set.fault.empty())
        set.fault_record = set.records();
}

bool read_sample_set(const char* path, sample_set& set, std::string& error)
{
    FILE* stream = fopen(path, "rb");
    struct stat info;
    // Opening a directory for reading can succeed on some systems, so the type is asked of the
    // open stream.
    if (stream != nullptr && (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode))) {
        fclose(stream);
        stream = nullptr;
    }
    if (stream == nullptr) {
        error = line("cannot open file %s\n", path);
        return false;
    }
    // No more than the largest set of records that a run reads can be of use.
    const size_t most = static_cast<size_t>(MAX_BLOCK + 1) * MAX_CHAR * (4 + 8 * MAX_POINT);
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t got;
    while (bytes.size() < most && (got = fread(chunk, 1, sizeof chunk, stream)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // The error flag has to be read before fclose ends the stream; fread returns 0 for an error as
    // for the end.
    const bool failed = ferror(stream) != 0;
    fclose(stream);
    if (failed) {
        error = line("cannot open file %s\n", path);
        return false;
    }
    parse_sample_set(bytes.data(), bytes.size(), path, set);
    return true;
}

bool check_samples(const sample_set& set, int32_t characters, int32_t blocks, int32_t* matched,
                   std::string& error)
{
    const char* file = set.path.c_str();
    if (blocks < 0 || blocks > MAX_BLOCK) {
        error = line("sample file %s: %d blocks asked for, a run matches 1 to %d (0: every whole "
                     "block)\n",
                     file, blocks, MAX_BLOCK);
        return false;
    }
    // A single block may be short, and a fault matters only among the characters tried: one at
    // record 40 does not stop a run of 10 characters.
    if (blocks == 1) {
        if (set.fault_record >= 0 && set.fault_record < characters) {
            error = set.fault;
            return false;
        }
        bool any = false;
        for (int32_t c = 0; c < characters && c < set.records(); ++c)
            any = any || set.count[c] > 0;
        if (!any) {
            error = line("sample file %s holds no sample with points: not a sample file\n", file);
            return false;
        }
        *matched = 1;
        return true;
    }
    const int32_t whole = set.whole_blocks;
    // whole can reach MAX_BLOCK + 1, as parse_sample_set reads that far. Only a request for every
    // block fails on it; an explicit number leaves the rest unused.
    if (blocks == 0 && whole > MAX_BLOCK) {
        error = line("sample file %s holds more than %d blocks of %d samples, the most a run matches\n",
                     file, MAX_BLOCK, MAX_CHAR);
        return false;
    }
    if (whole < 1 || blocks > whole) {
        // The unsound record that ends the blocks is what the user must mend.
        if (set.fault_record >= 0 && set.fault_record < (blocks == 0 ? 1 : blocks) * MAX_CHAR)
            error = set.fault;
        else
            error = line("sample file %s holds %d whole blocks of %d samples, %d asked for\n", file,
                         whole, MAX_CHAR, blocks == 0 ? 1 : blocks);
        return false;
    }
    *matched = blocks == 0 ? whole : blocks;
    return true;
}

void read_sample(recogniser& r, const sample_set& set, int32_t block, int32_t c)
{
    r.sample_block = block;
    r.sample_char = c;
    r.sample_max_x = 0;
    r.sample_max_y = 0;
    // Beyond the 300 x 300 grid, so the first point always sets the minimum.
    r.sample_min_x = 10000;
    r.sample_min_y = 10000;
    r.sample_mean_x = 0.0f;
    r.sample_mean_y = 0.0f;

    const int32_t index = block * MAX_CHAR + c;
    if (index >= set.records()) {
        r.sample_count = -1;
        return;
    }
    r.sample_count = set.count[index];
    const int32_t* point = set.points.data() + 2 * static_cast<size_t>(set.first[index]);
    // A count of 0 or below runs no step and leaves the bounds at their start values.
    for (int32_t i = 0; i < r.sample_count; ++i) {
        const int32_t x = point[2 * i];
        const int32_t y = point[2 * i + 1];
        // The sum is rounded to float after every point, so one kept in double could give slightly
        // different means.
        r.sample_mean_x = static_cast<float>(static_cast<double>(r.sample_mean_x) + x);
        r.sample_mean_y = static_cast<float>(static_cast<double>(r.sample_mean_y) + y);
        r.sample_point[i].x = x;
        r.sample_point[i].y = y;
        if (x > r.sample_max_x) r.sample_max_x = x;
        if (x < r.sample_min_x) r.sample_min_x = x;
        if (y > r.sample_max_y) r.sample_max_y = y;
        if (y < r.sample_min_y) r.sample_min_y = y;
    }
}

// Runs once after each read_sample: it turns the sums into means in place, so a second call would
// divide them again. sample_count must be above 0 and cell must not be 0.
void compute_sample_statistics(recogniser& r, int32_t cell)
{
    r.sample_mean_x = static_cast<float>(static_cast<double>(r.sample_mean_x) / r.sample_count);
    r.sample_mean_y = static_cast<float>(static_cast<double>(r.sample_mean_y) / r.sample_count);
    r.sample_extent_x = r.sample_max_x - r.sample_min_x + 1;
    r.sample_extent_y = r.sample_max_y - r.sample_min_y + 1;
    // Rows 10 to 109 have extent 100; with cell 20 the half size is 100 / 20 + 1 = 6. The added 1
    // keeps it at least 1 when the extent is smaller than the cell.
    r.search_x = r.sample_extent_x / cell + 1;
    r.search_y = r.sample_extent_y / cell + 1;
}

// Needs compute_sample_statistics first. The extent is at least 1 for a sample with points, so the
// division is defined: row 109 with mean 59.5 and extent 100 gives 0.495.
void normalize_sample(recogniser& r)
{
    for (int32_t i = 0; i < r.sample_count; ++i) {
        SamplePoint& p = r.sample_point[i];
        p.tx = static_cast<float>((static_cast<double>(p.x) - static_cast<double>(r.sample_mean_x)) /
                                  static_cast<double>(r.sample_extent_x));
        p.ty = static_cast<float>((static_cast<double>(p.y) - static_cast<double>(r.sample_mean_y)) /
                                  static_cast<double>(r.sample_extent_y));
    }
}

std::vector<unsigned char> encode_sample_records(const sample_set& set)
{
    std::vector<unsigned char> bytes;
    auto put = [&bytes](int32_t value) {
        const uint32_t word = static_cast<uint32_t>(value);
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<unsigned char>(word >> (8 * k)));
    };
    // A negative count is written as it was read and takes no points, so parse_sample_set gets the
    // same records back.
    for (int32_t n = 0; n < set.records(); ++n) {
        put(set.count[n]);
        const int32_t* point = set.points.data() + 2 * static_cast<size_t>(set.first[n]);
        for (int32_t i = 0; i < set.count[n]; ++i) {
            put(point[2 * i]);
            put(point[2 * i + 1]);
        }
    }
    return bytes;
}

std::string sample_set_warning(const sample_set& set)
{
    if (set.fault_record < 0)
        return "";
    std::string fault = set.fault;
    // The fault's own line break would split the warning in two.
    if (!fault.empty() && fault.back() == '\n')
        fault.pop_back();
    return line("warning: %s; the whole blocks end before it: %d whole block%s read\n", fault.c_str(),
                set.whole_blocks, set.whole_blocks == 1 ? "" : "s");
}
