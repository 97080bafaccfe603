// The Python module `glyphon`: the library's reader (include/glyphon/glyphon.h) as a class
// Recogniser, with readings as small read-only objects. The module only converts: Python inputs
// into the library's pixels, bits and strokes (refusing what the library would misread, with
// one line that names the culprit), and the library's reading back into Python values. The GIL
// is released while a reader reads, so other Python threads run meanwhile; one reader reads one
// input at a time (a lock), as the library wants.
#include <Python.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "glyphon/glyphon.h"

// The parameter file's one parser (FILE.params beside FILE.pos), for a parameter file given as
// bytes (a worker of a cluster has no path of it).
#include "decision/vote.h"

namespace py = pybind11;

namespace {

// The pixel loops below run on this constant, while the error texts and docstrings spell out 120 x
// 120 and 1800 bytes (120 * 120 bits / 8 = 1800). A change of glyphon::image_side has to be
// carried into those texts by hand.
constexpr int side = glyphon::image_side;
// The length of a candidate's energy array as energies_of and candidate_of walk it, and so the
// number of floats in a pickled Candidate.
constexpr int energy_count = 9;

// glyphon.SampleFileError, glyphon.ParameterFileError and glyphon.ReadError, made when the
// module is imported.
PyObject* sample_file_error = nullptr;
// These pointers are null until the module's init function fills them through make_error. Each
// keeps the reference the class was created with, so the class outlives its name in the module.
PyObject* parameter_file_error = nullptr;
// raise_result falls back to this class for a status that blames neither the sample set, nor a
// setting, nor the input.
PyObject* read_error = nullptr;

// Sets Python's error indicator, then throws the C++ exception that picks it up; pybind11 hands it
// back to the interpreter at the call's edge. It touches Python state, so the caller must hold the
// GIL. Being noreturn, it can end a switch case or a function that returns a value without a break
// or a return after it.
[[noreturn]] void raise(PyObject* type, const std::string& message)
{
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

std::string type_name(py::handle object)
{
    // tp_name is the type's own C string: "list" for a list, "numpy.ndarray" with its module for
    // an array. Reading it runs no Python code, so building an error message cannot raise a second
    // error.
    return Py_TYPE(object.ptr())->tp_name;
}

// A Python buffer, released when it goes out of scope.
struct buffer_view {
    // Its pointers, the shape, strides and format included, hold until PyBuffer_Release, so
    // nothing taken from the view may outlive this object.
    Py_buffer view{};
    // Tells the destructor whether there is a view to give back.
    bool held = false;
    // The flags decide what the exporter has to fill in: PyBUF_SIMPLE asks for one contiguous run
    // of bytes, PyBUF_RECORDS_RO for shape, strides and element format as well. An object that
    // cannot serve the request raises here, before the caller reads anything.
    buffer_view(py::handle object, int flags)
    {
        // A failed request has already set the Python error, which error_already_set takes over.
        // The object then counts as not constructed, so its destructor does not run.
        if (PyObject_GetBuffer(object.ptr(), &view, flags) != 0)
            throw py::error_already_set();
        held = true;
    }
    // Releasing calls into Python, so the GIL must be held when the view goes out of scope. Where
    // a scope also releases the GIL, the view has to be declared first, so that it is destroyed
    // last; load relies on that order.
    ~buffer_view()
    {
        if (held)
            PyBuffer_Release(&view);
    }
    // A copy would release the same view a second time.
    buffer_view(const buffer_view&) = delete;
    buffer_view& operator=(const buffer_view&) = delete;
};

// Sequences that images and strokes are made of: lists, tuples, NumPy arrays and the like, but
// not text or bytes, whose items would be read as characters.
bool is_sequence(py::handle object)
{
    // Text and bytes pass PySequence_Check, so they are ruled out by name. Sets and generators
    // fail it, as they have no indexing, and are refused by the callers with a message that names
    // their type.
    return PySequence_Check(object.ptr()) && !PyUnicode_Check(object.ptr()) &&
           !PyBytes_Check(object.ptr()) && !PyByteArray_Check(object.ptr());
}

// ---------------------------------------------------------------------------------------------
// Images: 120 x 120 values, each 0 or 1 (False or True), into one byte a pixel.

[[noreturn]] void refuse_value(int row, int column, const std::string& value)
{
    // Gives, for example, "image pixel (3, 7) is 255, not 0 or 1". Row and column count from 0, as
    // in Python indexing.
    raise(PyExc_ValueError, "image pixel (" + std::to_string(row) + ", " + std::to_string(column) + ") is " +
                                value + ", not 0 or 1");
}

// The values of a two-dimensional buffer of element type T, through its strides.
template <typename T>
void copy_buffer(const Py_buffer& view, uint8_t* pixels)
{
    // Element (row, column) lies row * strides[0] + column * strides[1] bytes from the start. For
    // a plain array of doubles the strides are 960 and 8, so (2, 5) is at byte 1960. Transposed,
    // sliced and reversed arrays differ only in their strides, which may be negative, so they need
    // no case of their own.
    const char* base = static_cast<const char*>(view.buf);
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            // Copied out with memcpy because a strided buffer need not align its elements for T.
            // The comparisons that follow are exact: 1.0 counts as ink, while 0.5 and NaN match
            // neither value and are refused.
            T value;
            memcpy(&value, base + row * view.strides[0] + column * view.strides[1], sizeof value);
            if (value == T(0))
                pixels[row * side + column] = 0;
            else if (value == T(1))
                pixels[row * side + column] = 1;
            else
                refuse_value(row, column, py::str(py::cast(value)).cast<std::string>());
        }
}

// A NumPy array or another object with a buffer: its shape must be 120 x 120 and its elements
// booleans, integers or floats of this machine's byte order.
void buffer_pixels(py::handle image, uint8_t* pixels)
{
    // Asks for strides and format without demanding contiguity or write access, so read-only
    // arrays and slices are taken as they are.
    buffer_view held(image, PyBUF_RECORDS_RO);
    const Py_buffer& view = held.view;
    // The rank is tested first, because shape[1] exists only when there are two dimensions.
    if (view.ndim != 2 || view.shape[0] != side || view.shape[1] != side) {
        // The shape is written as Python writes a tuple: a flat array of 14400 values gives
        // "(14400,)", with the comma of a one-element tuple, and a colour image "(120, 120, 3)".
        std::string shape = "(";
        for (int d = 0; d < view.ndim; ++d)
            shape += (d ? ", " : "") + std::to_string(view.shape[d]);
        shape += view.ndim == 1 ? ",)" : ")";
        raise(PyExc_ValueError, "image of shape " + shape + ", not (120, 120)");
    }
    // By the buffer protocol a null format means unsigned bytes.
    std::string format = view.format ? view.format : "B";
    // Drops a prefix that says native or this machine's byte order. A prefix for the other order
    // stays, which leaves two characters, so kind becomes '\0' and the elements are refused
    // instead of being read with their bytes swapped. On a little-endian machine "<d" becomes "d",
    // while ">d" stays and is refused.
    if (!format.empty() && (format[0] == '@' || format[0] == '=' ||
                            (format[0] == '<' && PY_LITTLE_ENDIAN) || (format[0] == '>' && PY_BIG_ENDIAN)))
        format.erase(0, 1);
    // Only one-letter formats are read. Structured and complex elements have longer ones and end
    // in the TypeError below.
    const char kind = format.size() == 1 ? format[0] : '\0';
    // The exporter's element size picks the C++ type within a kind, since the width of a letter
    // such as 'l' depends on the platform and on the prefix just removed.
    const size_t size = static_cast<size_t>(view.itemsize);
    // Integer codes by size rather than by name: 'l' and 'q' are both 8 bytes here.
    switch (kind) {
    // Booleans go with the unsigned types: a one-byte True is read as the uint8_t 1.
    case '?': case 'B': case 'H': case 'I': case 'L': case 'Q':
        if (size == 1) return copy_buffer<uint8_t>(view, pixels);
        if (size == 2) return copy_buffer<uint16_t>(view, pixels);
        if (size == 4) return copy_buffer<uint32_t>(view, pixels);
        if (size == 8) return copy_buffer<uint64_t>(view, pixels);
        // A size without a type here falls out of the switch to the TypeError, as an unknown
        // letter does.
        break;
    // The signed letters need signed types, both so that a refused value is reported as Python
    // shows it (-1, not 255) and so that the comparison with 0 and 1 is made on the true value.
    case 'b': case 'h': case 'i': case 'l': case 'q':
        if (size == 1) return copy_buffer<int8_t>(view, pixels);
        if (size == 2) return copy_buffer<int16_t>(view, pixels);
        if (size == 4) return copy_buffer<int32_t>(view, pixels);
        if (size == 8) return copy_buffer<int64_t>(view, pixels);
        break;
    case 'f':
        if (size == sizeof(float)) return copy_buffer<float>(view, pixels);
        break;
    case 'd':
        if (size == sizeof(double)) return copy_buffer<double>(view, pixels);
        break;
    default:
        break;
    }
    // The message shows the format as the exporter gave it, prefix included, so that a byte order
    // that was refused can be seen.
    raise(PyExc_TypeError, "image elements of type '" + std::string(view.format ? view.format : "") +
                               "': booleans, integers or floats are read");
}

// Nested sequences: 120 rows of 120 values, each comparing equal to 0 or 1.
void sequence_pixels(py::handle image, uint8_t* pixels)
{
    // The caller has checked is_sequence, so the object is borrowed without another type test.
    const py::sequence rows = py::reinterpret_borrow<py::sequence>(image);
    const size_t height = rows.size();
    // The checks run from the outside in: each item is a row, the rows are equally long, the shape
    // is 120 x 120, and only then the values. The first thing wrong is thus reported in terms of
    // the shape before any pixel is blamed. Keeping the row objects here saves fetching them again
    // for each pass.
    std::vector<py::sequence> row(height);
    for (size_t r = 0; r < height; ++r) {
        py::object item = rows[r];
        if (!is_sequence(item))
            raise(PyExc_ValueError, "image of shape (" + std::to_string(height) + ",): row " +
                                        std::to_string(r) + " is of type " + type_name(item) +
                                        ", not a row of pixels");
        row[r] = py::reinterpret_borrow<py::sequence>(item);
    }
    // An empty outer sequence has no row 0 to measure; it gets width 0 and is reported as shape
    // (0, 0).
    const size_t width = height ? row[0].size() : 0;
    // Rows are compared with row 0, so for lengths 120, 120, 119 the message names row 2 and its
    // 119 pixels.
    for (size_t r = 1; r < height; ++r)
        if (row[r].size() != width)
            raise(PyExc_ValueError, "image of ragged shape: row 0 has " + std::to_string(width) +
                                        " pixels, row " + std::to_string(r) + " has " +
                                        std::to_string(row[r].size()));
    if (height != side || width != side)
        raise(PyExc_ValueError, "image of shape (" + std::to_string(height) + ", " + std::to_string(width) +
                                    "), not (120, 120)");
    // Made once and reused for the 14400 comparisons below.
    const py::int_ zero(0), one(1);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            // The comparison is Python's own ==, so True, 1.0 and a NumPy scalar 1 all count as
            // ink. An exception raised by an item's comparison reaches the caller unchanged.
            const py::object value = row[r][c];
            if (value.equal(zero))
                pixels[r * side + c] = 0;
            else if (value.equal(one))
                pixels[r * side + c] = 1;
            else
                refuse_value(r, c, py::repr(value).cast<std::string>());
        }
}

// Chooses the way in by what the object offers. The buffer is tried first because an array is a
// sequence too, and reading it item by item would create a Python object for each pixel. The
// result is a copy of 14400 bytes, each 0 or 1, which no longer depends on the Python object and
// can be read without the GIL.
std::vector<uint8_t> image_pixels(py::handle image)
{
    std::vector<uint8_t> pixels(side * side);
    // Bytes and bytearray are kept out although they have a buffer: such an argument is most
    // likely an image in stream layout, and the last branch points its caller to
    // read_stream_image.
    if (PyObject_CheckBuffer(image.ptr()) && !PyBytes_Check(image.ptr()) && !PyByteArray_Check(image.ptr()))
        buffer_pixels(image, pixels.data());
    else if (is_sequence(image))
        sequence_pixels(image, pixels.data());
    else
        raise(PyExc_TypeError, "an image is a 120 x 120 array or nested sequence of 0/1 values, not of "
                               "type " + type_name(image) + " (read_stream_image reads 1800 bytes)");
    return pixels;
}

// ---------------------------------------------------------------------------------------------
// Strokes: a sequence of strokes, each a sequence of (x, y) points.

std::vector<glyphon::stroke> stroke_points(py::handle strokes)
{
    // Checked from the outside in, as images are, so that a message can name the stroke, then the
    // point, then the coordinate by its index from 0. Empty sequences pass: no strokes give an
    // empty vector and a stroke without points an empty line, and the library decides what to make
    // of them.
    if (!is_sequence(strokes))
        raise(PyExc_TypeError, "strokes are a sequence of strokes, each a sequence of (x, y) points, "
                               "not of type " + type_name(strokes));
    std::vector<glyphon::stroke> out;
    const py::sequence all = py::reinterpret_borrow<py::sequence>(strokes);
    for (size_t s = 0; s < all.size(); ++s) {
        const py::object stroke = all[s];
        if (!is_sequence(stroke))
            raise(PyExc_TypeError, "stroke " + std::to_string(s) + " is of type " + type_name(stroke) +
                                       ", not a sequence of (x, y) points");
        // A stroke may be a two-dimensional array as well as a list of pairs, because each row of
        // such an array is itself a sequence of two items.
        const py::sequence points = py::reinterpret_borrow<py::sequence>(stroke);
        glyphon::stroke line;
        for (size_t p = 0; p < points.size(); ++p) {
            // Built before the checks, since the four refusals below all begin with it, as in
            // "stroke 0, point 12".
            const std::string where = "stroke " + std::to_string(s) + ", point " + std::to_string(p);
            const py::object point = points[p];
            // is_sequence comes first because len would raise its own error on a plain number.
            // Text such as "ab" has length 2 but is refused as text.
            if (!is_sequence(point) || py::len(point) != 2)
                raise(PyExc_TypeError, where + " is " + py::repr(point).cast<std::string>() +
                                           ", not a pair (x, y)");
            const py::sequence xy = py::reinterpret_borrow<py::sequence>(point);
            double coordinate[2];
            for (int k = 0; k < 2; ++k) {
                const py::object value = xy[k];
                // PyFloat_AsDouble takes floats, integers and objects with __float__ or __index__,
                // so NumPy scalars work. It reports failure by returning -1.0 with the error set;
                // as -1.0 is a valid coordinate too, the error indicator has to settle it.
                coordinate[k] = PyFloat_AsDouble(value.ptr());
                if (coordinate[k] == -1.0 && PyErr_Occurred()) {
                    // Python's own error is dropped in favour of one that names the point and the
                    // coordinate.
                    PyErr_Clear();
                    raise(PyExc_TypeError, where + " has " + std::string(k ? "y " : "x ") +
                                               py::repr(value).cast<std::string>() + ", not a number");
                }
            }
            // Tested here, while the Python point is at hand to be shown in the message as the
            // caller wrote it.
            if (!std::isfinite(coordinate[0]) || !std::isfinite(coordinate[1]))
                raise(PyExc_ValueError,
                      where + " is " + py::repr(point).cast<std::string>() + ", not finite");
            line.push_back({coordinate[0], coordinate[1]});
        }
        // The line is a fresh object in each turn of the loop, so moving it out leaves nothing
        // behind for the next stroke.
        out.push_back(std::move(line));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The Recogniser's settings.

// An integer setting from low to high; `range` says what is wrong with another.
long long setting(py::handle value, const char* name, long long low, long long high, const char* range)
{
    // Python's bool is a kind of int, so without this test threads=True would pass as 1.
    // PyIndex_Check admits NumPy integers and refuses floats, so 2.0 is a TypeError rather than
    // being cut to 2.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        raise(PyExc_TypeError, std::string(name) + " is of type " + type_name(value) + ", not an integer");
    // PyNumber_Index returns a new reference, which is why it is stolen: the object then frees it
    // on each way out, exceptions included.
    const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!number)
        throw py::error_already_set();
    // A number too large for long long sets the flag and returns -1. The flag is therefore looked
    // at beside the range, and 10**30 gets the same message as any other value out of range.
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    // The range text follows the number directly, so it brings its own punctuation: ": 1 to 256"
    // gives "threads 300: 1 to 256", and " is not 0 or more" completes a sentence.
    if (overflow != 0 || n < low || n > high)
        raise(PyExc_ValueError, std::string(name) + " " + py::str(number).cast<std::string>() + range);
    return n;
}

// Python's truth of a value (energies=1 is energies=True).
bool truth(py::handle value)
{
    // The test may run the object's __bool__, which can raise; -1 reports that. None counts as
    // false here, so callers for which None means "not given" must test for it first, as read and
    // read_chunk do.
    const int truth = PyObject_IsTrue(value.ptr());
    if (truth < 0)
        throw py::error_already_set();
    return truth != 0;
}

// ---------------------------------------------------------------------------------------------
// Readings as Python sees them: the library's reading, its candidates kept only when asked for.

struct reading {
    // Wrapped in a type of the module's own, which is what Python sees as Reading; the library's
    // struct stays an internal part of it.
    glyphon::reading r;
};

// Takes the library's reading over by moving it, so the candidates are not copied when they are
// kept.
reading from_library(glyphon::reading&& r, bool energies)
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity
    // for as long as Python keeps the Reading. The reader fills the candidates whether or not they
    // were asked for, so this matters for a long list of readings.
    if (!energies)
        std::vector<glyphon::candidate>().swap(r.candidates);
    return reading{std::move(r)};
}

// `values` must point at three ints, the rank sums or the blocks. A reading that read nothing
// gives (), so its leftover numbers are not shown as an answer.
py::tuple three(const glyphon::reading& r, const int* values)
{
    return r.read ? py::make_tuple(values[0], values[1], values[2]) : py::tuple();
}

std::string best_of(const glyphon::reading& r)
{
    // The length is given because the three characters are taken as a plain array, not as a
    // terminated string.
    return r.read ? std::string(r.best, 3) : std::string();
}

// A float widens to a double without loss, so the values Python sees, and those it pickles,
// convert back to the same floats.
py::tuple energies_of(const glyphon::candidate& k)
{
    py::tuple out(energy_count);
    for (int e = 0; e < energy_count; ++e)
        out[e] = static_cast<double>(k.energy[e]);
    return out;
}

// Lets Python do the quoting, so the text can be pasted back as a literal: LiR becomes 'LiR'.
std::string quoted(const std::string& text)
{
    return py::repr(py::str(text)).cast<std::string>();
}

std::string reading_repr(const reading& x)
{
    const glyphon::reading& r = x.r;
    std::string text = "Reading(";
    // An image read alone has stream_index -1, and its two stream fields are left out.
    if (r.stream_index >= 0)
        text += "stream_index=" + std::to_string(r.stream_index) + ", image_number=" +
                std::to_string(r.image_number) + ", ";
    text += "read=" + std::string(r.read ? "True" : "False") + ", best=" + quoted(best_of(r)) +
            ", rank_sums=" + py::repr(three(r, r.rank_sum)).cast<std::string>() +
            ", blocks=" + py::repr(three(r, r.block)).cast<std::string>() +
            ", input_points=" + std::to_string(r.input_points);
    // Only the number of candidates is shown; with 62 a block and nine energies each, the full
    // list would drown the rest.
    if (!r.candidates.empty())
        text += ", candidates=[" + std::to_string(r.candidates.size()) + " candidates]";
    return text + ")";
}

// Defines == for Reading. The cheap scalar fields and the number of candidates go first, and the
// equal counts are what lets the loop below index both lists together. One reading made with
// energies and one without are therefore unequal, even for the same input.
bool same_reading(const glyphon::reading& a, const glyphon::reading& b)
{
    if (a.read != b.read || a.input_points != b.input_points || a.stream_index != b.stream_index ||
        a.image_number != b.image_number || a.blocks != b.blocks || a.relative_size != b.relative_size ||
        a.candidates.size() != b.candidates.size())
        return false;
    // The three answers are compared only when something was read, as they carry no meaning
    // otherwise; a.read equals b.read at this point.
    if (a.read && (memcmp(a.best, b.best, 3) != 0 || memcmp(a.rank_sum, b.rank_sum, sizeof a.rank_sum) != 0 ||
                   memcmp(a.block, b.block, sizeof a.block) != 0))
        return false;
    // The energies are compared as bytes, which holds the library to the same answer down to the
    // last bit. It is stricter than == on floats: 0.0 and -0.0 would count as different.
    for (size_t k = 0; k < a.candidates.size(); ++k)
        if (a.candidates[k].character != b.candidates[k].character ||
            a.candidates[k].block != b.candidates[k].block ||
            memcmp(a.candidates[k].energy, b.candidates[k].energy, sizeof a.candidates[k].energy) != 0)
            return false;
    return true;
}

// A pickled reading: its fields as Python values (the energies as floats, which hold the
// library's single-precision values exactly).
py::tuple reading_state(const reading& x)
{
    const glyphon::reading& r = x.r;
    py::list candidates;
    for (const glyphon::candidate& k : r.candidates)
        candidates.append(py::make_tuple(std::string(1, k.character), k.block, energies_of(k)));
    // The order of these ten values is the pickle format, and reading_of takes them back by
    // position. A field added, dropped or moved must change both functions and the count that
    // reading_of checks; pickles made before such a change will not load correctly.
    return py::make_tuple(r.read, std::string(r.best, 3), py::make_tuple(r.rank_sum[0], r.rank_sum[1], r.rank_sum[2]),
                          py::make_tuple(r.block[0], r.block[1], r.block[2]), r.input_points, candidates,
                          r.relative_size, r.stream_index, r.image_number, r.blocks);
}

// The inverse of the three-value tuple that reading_state and Candidate's own pickling build:
// character, block, energies.
glyphon::candidate candidate_of(py::handle state)
{
    const py::tuple t = py::reinterpret_borrow<py::tuple>(state);
    if (t.size() != 3)
        throw std::runtime_error("a Candidate is pickled as 3 values");
    // Cleared first, so an energy missing from a shorter tuple stays 0 instead of being undefined.
    glyphon::candidate k{};
    const std::string character = t[0].cast<std::string>();
    k.character = character.empty() ? '\0' : character[0];
    k.block = t[1].cast<int>();
    const py::tuple energies = t[2].cast<py::tuple>();
    // Bounded by both the array and the tuple, so a longer tuple cannot write past the nine
    // energies. Narrowing to float restores the exact value, since each double was widened from
    // one.
    for (int e = 0; e < energy_count && e < static_cast<int>(energies.size()); ++e)
        k.energy[e] = static_cast<float>(energies[e].cast<double>());
    return k;
}

reading reading_of(const py::tuple& t)
{
    // pybind11 turns this exception into a RuntimeError in Python.
    if (t.size() != 10)
        throw std::runtime_error("a Reading is pickled as 10 values");
    reading x;
    glyphon::reading& r = x.r;
    r.read = t[0].cast<bool>();
    const std::string best = t[1].cast<std::string>();
    // Stops at the third character or at the end of the text, whichever comes first, so the fixed
    // array is not overrun.
    for (int k = 0; k < 3 && k < static_cast<int>(best.size()); ++k)
        r.best[k] = best[k];
    const py::tuple ranks = t[2].cast<py::tuple>(), blocks = t[3].cast<py::tuple>();
    for (int k = 0; k < 3; ++k) {
        r.rank_sum[k] = ranks[k].cast<int>();
        r.block[k] = blocks[k].cast<int>();
    }
    r.input_points = t[4].cast<unsigned>();
    // The candidates go through candidate_of, so a Candidate pickled alone and one inside a
    // Reading share a single format.
    for (py::handle k : t[5].cast<py::list>())
        r.candidates.push_back(candidate_of(k));
    r.relative_size = t[6].cast<double>();
    r.stream_index = t[7].cast<int64_t>();
    r.image_number = t[8].cast<int64_t>();
    r.blocks = t[9].cast<int>();
    return x;
}

// The bytes of a buffer, or raises TypeError naming what was wanted.
std::string buffer_bytes(py::handle data, const char* what)
{
    // `what` is the beginning of a sentence: "an image stream is bytes" becomes "an image stream
    // is bytes, not of type list".
    if (!PyObject_CheckBuffer(data.ptr()))
        raise(PyExc_TypeError, std::string(what) + ", not of type " + type_name(data));
    buffer_view held(data, PyBUF_SIMPLE);
    // Returns a copy, and the view is released on return. survey and read_chunk depend on the
    // copy: they work on it without the GIL, while another thread may be changing the bytearray it
    // came from.
    return std::string(static_cast<const char*>(held.view.buf), static_cast<size_t>(held.view.len));
}

bool is_path(py::handle value)
{
    // Covers str and path objects. Bytes are deliberately not a path, because for samples and
    // params they mean the contents of the file.
    return PyUnicode_Check(value.ptr()) || PyObject_HasAttrString(value.ptr(), "__fspath__");
}

std::string path_bytes(py::handle value)
{
    // os.fsencode gives the file name in the file system's encoding and accepts path objects, so
    // names that are not plain ASCII reach the library as the bytes Python's own file functions
    // would use.
    return py::module_::import("os").attr("fsencode")(value).cast<std::string>();
}

// The Python exception for a result of the library: the set's fault, a setting, an input, or
// a failure of the core.
[[noreturn]] void raise_result(const glyphon::result& got)
{
    // No case needs a break, because raise does not return. A result of too little ink is not
    // meant to come here: read turns it into a Reading first.
    switch (got.code) {
    case glyphon::status::sample_set_fault:
        raise(sample_file_error, got.message);
    case glyphon::status::bad_setting:
    case glyphon::status::bad_input:
        raise(PyExc_ValueError, got.message);
    default:
        raise(read_error, got.message);
    }
}

// A stream position (image, number, draws) from Python.
glyphon::stream_position position_of(py::handle at)
{
    // The sequence test precedes len for the same reason as with points: len of a number would
    // raise an error of its own.
    if (!is_sequence(at) || py::len(at) != 3)
        raise(PyExc_TypeError, "a stream position is (image, number, draws), not " + py::repr(at).cast<std::string>());
    const py::sequence t = py::reinterpret_borrow<py::sequence>(at);
    glyphon::stream_position p;
    p.image = setting(t[0], "the position's image", 0, LLONG_MAX, " is not 0 or more");
    p.number = setting(t[1], "the position's number", 0, LLONG_MAX, " is not 0 or more");
    // draws runs up to 2**64 - 1, beyond the long long that setting works in, so it is converted
    // separately. This path wants a real Python int and does not go through __index__.
    const py::object draws = t[2];
    if (PyBool_Check(draws.ptr()) || !PyLong_Check(draws.ptr()))
        raise(PyExc_TypeError, "the position's draws are of type " + type_name(draws) + ", not an integer");
    p.draws = PyLong_AsUnsignedLongLong(draws.ptr());
    // The error indicator alone decides. The value returned on failure is the largest unsigned
    // number, which is also a valid count of draws, so it cannot be tested for. Negative numbers
    // and those of 2**64 or more end here.
    if (PyErr_Occurred()) {
        PyErr_Clear();
        raise(PyExc_ValueError, "the position's draws " + py::repr(draws).cast<std::string>() +
                                    " are not in 0 to 2**64 - 1");
    }
    // `number` counts the images with ink before the image at index `image`, so it can be at most
    // `image`: (5, 3, n) is possible, while (2, 3, n) would claim three images among two.
    if (p.number > p.image)
        raise(PyExc_ValueError, "a stream position of image " + std::to_string(p.image) + " has " +
                                    std::to_string(p.number) + " images with ink before it");
    return p;
}

// ---------------------------------------------------------------------------------------------
// The Recogniser: a sample set and the library's reader over it.

class python_reader {
public:
    // Takes plain Python objects so that the checks and their messages are its own rather than
    // pybind11's. The settings are checked before a file is opened, so a mistyped number is
    // reported at once and not after a large sample set has been loaded.
    python_reader(py::handle samples, py::handle seed_value, py::handle threads_value,
                  py::handle blocks_value, py::handle energies, py::handle vote_value,
                  py::handle shortlist_value, py::handle accurate, py::handle params,
                  py::handle writer_size_value)
    {
        // The bounds checked here make the narrowing casts further down lossless: the seed fits a
        // uint32_t and the others an int.
        const long long seed = setting(seed_value, "seed", 0, 0xffffffffLL, " is not in 0 to 4294967295");
        const long long threads = setting(threads_value, "threads", 1, 256, ": 1 to 256");
        const long long blocks = setting(blocks_value, "blocks", 0, 64, ": 0 (every whole block) to 64");
        // -1 stands for "not given" and lies outside the allowed range, so it cannot clash with a
        // value asked for. The upper limit is 64 blocks of 62 characters, 3968 candidates.
        long long vote = vote_value.is_none() ? -1 : setting(vote_value, "vote", 1, 64 * 62, ": 1 to 3968");
        long long shortlist =
            shortlist_value.is_none() ? -1 : setting(shortlist_value, "shortlist", 0, 62, ": 0 (none) or 3 to 62");
        // The range check lets 1 and 2 through, because 0 is allowed and 3 is the smallest real
        // list; they are refused here.
        if (shortlist == 1 || shortlist == 2)
            raise(PyExc_ValueError, "shortlist " + std::to_string(shortlist) + ": 0 (none) or 3 to 62");
        // As with coordinates, -1.0 is an error only when the indicator says so; a genuine -1.0
        // goes on to the range test below and raises ValueError there.
        const double writer_size = PyFloat_AsDouble(writer_size_value.ptr());
        if (writer_size == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            raise(PyExc_TypeError, "writer_size is of type " + type_name(writer_size_value) + ", not a number");
        }
        if (!std::isfinite(writer_size) || writer_size < 0)
            raise(PyExc_ValueError, "writer_size " + py::repr(writer_size_value).cast<std::string>() +
                                        ": 0 (unknown) or a positive size");
        // accurate has to be known before the parameter file is chosen below.
        accurate_ = truth(accurate);
        energies_ = truth(energies);
        if (is_path(samples))
            samples_path_ = path_bytes(samples);
        // The parameter file first, as glyphon-batch reads it first: given, or with
        // accurate=True the one beside the sample file.
        decision_params decided;
        // With neither params nor accurate=True no parameter file is looked for: `decided` keeps
        // its defaults and case_rule_ stays false.
        if (!params.is_none() || accurate_) {
            decision_params_result got;
            if (params.is_none()) {
                // The file beside the samples can be found only from a path; samples given as
                // bytes leave samples_path_ empty.
                if (samples_path_.empty())
                    raise(PyExc_ValueError, "accurate=True with the sample file's bytes needs params= (the "
                                            "parameter file's path or bytes)");
                got = read_decision_params(glyphon::parameter_file(samples_path_));
            } else if (is_path(params)) {
                got = read_decision_params(path_bytes(params));
            } else {
                // "(bytes)" takes the place of the file name in the parser's messages.
                got = parse_decision_params(
                    buffer_bytes(params, "params are a path or the bytes of a parameter file"), "(bytes)");
            }
            // The result holds either an error or the parameters. Once the error is ruled out,
            // std::get below cannot fail.
            if (const decision_params_error* bad = std::get_if<decision_params_error>(&got))
                raise(parameter_file_error, bad->message);
            decided = std::get<decision_params>(got);
            // Set whether or not accurate was asked for: params= alone brings in the case rule,
            // while the file's vote and shortlist need accurate=True as well.
            case_rule_ = !decided.case_rule.groups.empty();
            // glyphon-batch --accurate: the parameter file's vote and shortlist unless asked
            // otherwise, every block.
            if (accurate_) {
                // A value the caller gave wins over the file. With accurate=True and vote=5 the
                // vote stays 5, and an explicit shortlist=0 also stays, since only the -1 of "not
                // given" is replaced.
                if (vote < 0)
                    vote = decided.vote;
                if (shortlist < 0)
                    shortlist = decided.shortlist;
            }
        }
        // Must come before the reader is made, because the reader is built over set_.
        load(samples);
        glyphon::settings with;
        with.seed = static_cast<uint32_t>(seed);
        with.threads = static_cast<int>(threads);
        with.blocks = static_cast<int>(blocks);
        // The reader always keeps the candidates' energies; a reading hands them over when asked.
        with.energies = true;
        // Whatever is still -1 here was given neither by the caller nor by a parameter file, and
        // gets the plain settings: a vote of 1, which is none, and no shortlist.
        with.vote = vote < 0 ? 1 : static_cast<int>(vote);
        with.shortlist = shortlist < 0 ? 0 : static_cast<int>(shortlist);
        with.writer_size = writer_size;
        if (case_rule_) {
            // The parser's case rule and the library's sizes are separate types, joined here field
            // by field; a new field in either needs its own line.
            with.sizes.by_height = decided.case_rule.measure == size_measure::height;
            with.sizes.margin = decided.case_rule.margin;
            with.sizes.groups = decided.case_rule.groups;
            for (const case_size_model& m : decided.case_rule.models)
                with.sizes.models.push_back({m.character, m.mean, m.sd});
        }
        // Declared outside the block so that the result outlives it. Raising needs the GIL, which
        // is held again only after the closing brace.
        glyphon::result made;
        {
            py::gil_scoped_release unlocked;
            made = glyphon::reader::make(set_, with, reader_);
        }
        // No object comes into being when this raises, so Python never holds a Recogniser without
        // a working reader_, and the other methods use it without a test.
        if (!made)
            raise_result(made);
    }

    reading read_pixels(py::handle image, py::object energies)
    {
        // The conversion needs the GIL and is finished before read gives it up. The lambda borrows
        // the vector, which is sound because read calls it before returning.
        const std::vector<uint8_t> pixels = image_pixels(image);
        return read(energies, [&](glyphon::reading& r) { return reader_->read_pixels(pixels.data(), pixels.size(), r); });
    }

    reading read_bits(py::handle data, py::object energies)
    {
        if (!PyObject_CheckBuffer(data.ptr()))
            raise(PyExc_TypeError, "an image in stream layout is 1800 bytes, not of type " + type_name(data));
        buffer_view held(data, PyBUF_SIMPLE);
        // The length must match exactly, unlike in the stream methods, which drop an incomplete
        // image at the end.
        if (held.view.len != glyphon::image_bytes)
            raise(PyExc_ValueError,
                  "an image in stream layout is 1800 bytes, not " + std::to_string(held.view.len));
        // The image is copied so that the reading, which runs without the GIL, does not see
        // changes another thread makes to a bytearray meanwhile.
        std::vector<uint8_t> bits(static_cast<const uint8_t*>(held.view.buf),
                                  static_cast<const uint8_t*>(held.view.buf) + glyphon::image_bytes);
        return read(energies, [&](glyphon::reading& r) { return reader_->read_image(bits.data(), bits.size(), r); });
    }

    reading read_strokes(py::handle strokes, py::object energies)
    {
        // The points become C++ values before read starts, so the library touches no Python
        // object.
        const std::vector<glyphon::stroke> pen = stroke_points(strokes);
        return read(energies, [&](glyphon::reading& r) { return reader_->read_strokes(pen, r); });
    }

    // Every whole image's input points and draws (the library's survey).
    py::tuple survey(py::handle data)
    {
        const std::string bytes = buffer_bytes(data, "an image stream is bytes");
        glyphon::stream_survey got;
        glyphon::result done;
        {
            // The GIL is released before the lock is waited for, and the lock is dropped before
            // the GIL is taken back. The other way round, a thread waiting for the lock with the
            // GIL in hand would block the thread that holds the lock and needs the GIL to finish.
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> one_at_a_time(lock_);
            // An incomplete image at the end is cut off: of 4000 bytes, 4000 % 1800 = 400 are
            // dropped and two images are surveyed.
            done = reader_->survey(reinterpret_cast<const uint8_t*>(bytes.data()),
                                   bytes.size() - bytes.size() % glyphon::image_bytes, got);
        }
        if (!done)
            raise_result(done);
        // Both vectors become tuples, so the result cannot be changed by accident before positions
        // are worked out from it.
        return py::make_tuple(py::cast(got.points).cast<py::tuple>(), py::cast(got.draws).cast<py::tuple>());
    }

    // The whole images of data as a chunk of a stream from position at.
    std::vector<reading> read_chunk(py::handle data, py::handle at, py::handle sizes, py::object energies)
    {
        const std::string bytes = buffer_bytes(data, "an image stream is bytes");
        const glyphon::stream_position from = position_of(at);
        // Whole images only, as in survey: 4000 bytes give 4000 / 1800 = 2. The sizes are checked
        // against this number, so an incomplete image at the end needs no size.
        const size_t images = bytes.size() / glyphon::image_bytes;
        std::vector<double> relative;
        if (!sizes.is_none()) {
            for (py::handle size : py::reinterpret_borrow<py::iterable>(sizes))
                relative.push_back(size.cast<double>());
            // One size too few or too many would shift sizes onto the wrong images, so the counts
            // must agree exactly.
            if (relative.size() != images)
                raise(PyExc_ValueError, "relative_sizes has " + std::to_string(relative.size()) +
                                            " sizes, the stream " + std::to_string(images) + " images");
        }
        // Worked out before the GIL is released, as the truth test may run Python code.
        const bool with_energies = energies.is_none() ? energies_ : truth(energies);
        std::vector<glyphon::reading> got;
        glyphon::result done;
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> one_at_a_time(lock_);
            // A null pointer tells the library that no sizes were given, which differs from an
            // empty list: that one passes the check above only for a chunk without a whole image.
            done = reader_->read_chunk(reinterpret_cast<const uint8_t*>(bytes.data()), images * glyphon::image_bytes,
                                       from, got, nullptr, sizes.is_none() ? nullptr : &relative);
        }
        // Filled before the result is looked at, because the readings made so far are wanted after
        // a failure too.
        std::vector<reading> out;
        out.reserve(got.size());
        for (glyphon::reading& one : got)
            out.push_back(from_library(std::move(one), with_energies));
        // This path does not use raise_result, since the exception must carry the readings and so
        // has to exist as an object before it is raised. Its choice of classes must be kept in
        // step with raise_result's.
        if (!done) {
            // The readings before the failure go with it, as glyphon-batch prints them before
            // its line.
            const PyObject* kind = done.code == glyphon::status::sample_set_fault ? sample_file_error
                                   : done.code == glyphon::status::internal       ? read_error
                                                                                  : PyExc_ValueError;
            // Calls the class with the message to make the exception, then hangs the finished
            // readings on it as the attribute `readings`, where a caller that catches it can pick
            // them up.
            py::object failure = py::reinterpret_borrow<py::object>(const_cast<PyObject*>(kind))(done.message);
            failure.attr("readings") = py::cast(out);
            // Takes its own references to the class and the object, so the local `failure` may go
            // away as the C++ exception unwinds.
            PyErr_SetObject(const_cast<PyObject*>(kind), failure.ptr());
            throw py::error_already_set();
        }
        return out;
    }

    double ink_size(double width, double height) const
    {
        // Uses the sizes the reader was made with, so the answer follows the parameter file's
        // measure when there is one.
        return glyphon::ink_size_of(reader_->current().sizes, width, height);
    }

    // This and the next accessors ask the reader for the settings in force. With accurate=True,
    // vote and shortlist therefore show the parameter file's numbers and not the None that was
    // passed.
    uint32_t seed() const { return reader_->current().seed; }
    int threads() const { return reader_->current().threads; }
    int blocks() const { return reader_->current().blocks; }
    int vote() const { return reader_->current().vote; }
    int shortlist() const { return reader_->current().shortlist; }
    double writer_size() const { return reader_->current().writer_size; }
    bool accurate() const { return accurate_; }
    bool case_rule() const { return case_rule_; }
    // The caller's choice, kept in this class because the reader's own energies setting is
    // switched on in each case and would tell nothing.
    bool energies() const { return energies_; }
    int whole_blocks() const { return set_.blocks(); }
    int blocks_matched() const
    {
        // For blocks=0 the answer is the number of whole blocks in the set, capped at the
        // library's max_blocks; a number asked for is returned as it is.
        const int asked = reader_->current().blocks;
        return asked > 0 ? asked : std::min(set_.blocks(), glyphon::max_blocks);
    }
    int records() const { return set_.records(); }
    std::string warning() const { return set_.warning(); }

private:
    void load(py::handle samples)
    {
        glyphon::result got;
        // The buffer is tested before the path, and an object that is neither leaves through the
        // TypeError. The constructor has filled samples_path_ already if the samples are a path.
        if (PyObject_CheckBuffer(samples.ptr())) {
            buffer_view held(samples, PyBUF_SIMPLE);
            // The set is parsed in place, without copying a possibly large file. The view is
            // declared before the GIL is released, so on leaving the block the GIL comes back
            // first and the view is released under it.
            py::gil_scoped_release unlocked;
            got = glyphon::samples::parse(held.view.buf, static_cast<size_t>(held.view.len), "(bytes)", set_);
        } else if (!samples_path_.empty()) {
            py::gil_scoped_release unlocked;
            got = glyphon::samples::load(samples_path_, set_);
        } else {
            raise(PyExc_TypeError,
                  "samples are a path or the bytes of a sample file, not of type " + type_name(samples));
        }
        // Any failure to load is put down to the sample file, so raise_result's distinction by
        // status is not needed here.
        if (!got)
            raise(sample_file_error, got.message);
    }

    // One reading by `call` under the reader's lock, without the GIL. Too little ink is a reading
    // with read False; any other failure raises with the library's line.
    template <typename Call>
    reading read(py::object energies, Call call)
    {
        // None means that the call did not say, and the Recogniser's own setting applies. This
        // must be settled while the GIL is still held.
        const bool with_energies = energies.is_none() ? energies_ : truth(energies);
        glyphon::reading r;
        glyphon::result got;
        {
            // The order of these two lines matters as in survey: first let go of the GIL, then
            // wait for the lock. While one thread reads, a second one waits here without stopping
            // the rest of Python.
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> one_at_a_time(lock_);
            got = call(r);
        }
        // Back under the GIL, so raising is allowed. Too little ink is let through, as a blank
        // image is an ordinary input and not an error.
        if (!got && got.code != glyphon::status::no_ink)
            raise_result(got);
        // Set by hand, so that best, rank_sums and blocks come out empty whatever the library left
        // in the reading.
        if (!got)
            r.read = false;
        return from_library(std::move(r), with_energies);
    }

    // Declared before reader_, and so destroyed after it: the reader is gone before the samples it
    // was made over.
    glyphon::samples set_;
    std::string samples_path_;       // empty for bytes
    bool accurate_ = false;
    bool case_rule_ = false;
    // Made as the last step of the constructor and not replaced afterwards.
    std::unique_ptr<glyphon::reader> reader_;
    bool energies_ = false;
    // Guards reader_ during survey, read_chunk and the single readings. The accessors read
    // settings that stay fixed after construction and do not take it.
    std::mutex lock_;
};

}  // namespace

PYBIND11_MODULE(_glyphon, m)
{
    m.doc() = R"(Recognition of handprinted characters (0-9, A-Z, a-z) by elastic matching.

A Recogniser loads a sample file once (one sample per character, or several blocks of 62
samples) and reads 120 x 120 one-bit images or pen strokes; every reading answers with the
three best characters and their weighted rank sums (lower is better):

    >>> import glyphon
    >>> r = glyphon.Recogniser(glyphon.find_data("data/numeng.pos"), seed=7)
    >>> r.read_strokes([[(10, 10), (10, 90)], [(10, 90), (50, 90)]])
    Reading(read=True, best='LiR', rank_sums=(0, 79, 113), blocks=(0, 0, 0), input_points=41)

Every sample is bent onto the input by a 50-epoch self-organising training, nine deformation
energies say how much it had to bend, and the candidates are ranked by the weighted sum of their
places in each energy. The same samples, input and seed give the same answer to the last bit,
whatever the number of threads; a reading starts from the seed every time.)";

    // The signatures are written in the docstrings, in Python's terms.
    py::options options;
    // Takes effect for the definitions that follow, for as long as `options` lives, which is to
    // the end of this function. Without it pybind11 would put its own signature line, written in
    // C++ terms for the handle arguments, above each docstring.
    options.disable_function_signatures();

    // The order of this text is the order of the 62 records in a block.
    m.attr("characters") = py::str(glyphon::characters);
    m.attr("image_side") = glyphon::image_side;
    m.attr("image_bytes") = glyphon::image_bytes;
    m.attr("__version__") = glyphon::version();
    m.def("version", []() { return std::string(glyphon::version()); },
          "version(): the version of the library the module is built with (glyphon.__version__).");
    m.def("find_data", [](py::handle relative) { return glyphon::find_data(path_bytes(relative)); },
          py::arg("relative"),
          "find_data(relative): a shipped file (data/numeng.pos, ...) as the programs find it: in the\n"
          "working folder, else beside the running program or under its ../share/glyphon.");
    m.def("parameter_file", [](py::handle samples) { return glyphon::parameter_file(path_bytes(samples)); },
          py::arg("samples"), "parameter_file(samples): the parameter file beside a sample file (FILE.params for FILE.pos).");
    m.def("batch_lines", [](py::handle readings, py::handle energies, py::handle plain) {
        // Both flags go through truth, so batch_lines accepts 1 and 0 as the Recogniser does.
        const glyphon::line_format format{.energies = truth(energies), .plain = truth(plain)};
        // A single Reading is recognised first, because it cannot be iterated over; anything else
        // is taken as an iterable of Readings, and an item of another type raises from the cast.
        if (py::isinstance<reading>(readings))
            return glyphon::batch_lines(readings.cast<const reading&>().r, format);
        std::string text;
        for (py::handle one : py::reinterpret_borrow<py::iterable>(readings))
            text += glyphon::batch_lines(one.cast<const reading&>().r, format);
        return text;
    }, py::arg("readings"), py::kw_only(), py::arg("energies") = py::bool_(false), py::arg("plain") = py::bool_(false),
          R"(batch_lines(readings, *, energies=False, plain=False) -> str

The lines glyphon-batch prints for a Reading of read_chunk, or for a sequence of them: "image K
stream S points N", with energies=True the nine energies of every matched candidate (the
readings made with energies), and "top A B C"; with plain=True what the window program prints
("processing image No.K " and "matched : "); '' for an image without ink.)");

    // The errors are classes of the package glyphon (their __module__), so that a pickled one
    // (from a worker process to its client, say) comes back as itself.
    auto make_error = [&m](const char* name, const char* doc, py::tuple bases) {
        // The name must have the form package.Class: Python takes __module__ from the part before
        // the dot, and pickle looks the class up there.
        PyObject* type = PyErr_NewExceptionWithDoc(name, doc, bases.ptr(), nullptr);
        if (type == nullptr)
            throw py::error_already_set();
        // The attribute is the part after the dot: "glyphon.ReadError" is added as ReadError.
        // add_object takes a reference of its own, so the one from the creation stays with the
        // static pointer.
        m.add_object(std::strchr(name, '.') + 1, py::handle(type));
        return type;
    };
    // The three classes are made before anything can call the functions that raise them, as those
    // become reachable only once the import has finished.
    sample_file_error = make_error(
        "glyphon.SampleFileError",
        "A sample file that cannot be read, or whose samples cannot serve a reading (a file that is\n"
        "missing or unreadable, an unsound record, no record with points, fewer whole blocks than\n"
        "asked for). Its message is one line naming the file. An OSError and a ValueError alike.",
        py::make_tuple(py::handle(PyExc_OSError), py::handle(PyExc_ValueError)));
    parameter_file_error = make_error(
        "glyphon.ParameterFileError",
        "A parameter file (FILE.params beside FILE.pos) that cannot be read or is not one: its\n"
        "message is the line FILE:LINE: reason. An OSError and a ValueError alike.",
        py::make_tuple(py::handle(PyExc_OSError), py::handle(PyExc_ValueError)));
    read_error = make_error(
        "glyphon.ReadError",
        "A reading that failed in the recogniser (an energy check without terms, memory): its\n"
        "message is the one line glyphon-batch prints for it. A RuntimeError.",
        py::make_tuple(py::handle(PyExc_RuntimeError)));

    // Bound straight to the library's struct. Once it is registered, the vector of candidates
    // inside a Reading converts to a Python list of these objects; Reading.candidates builds a new
    // list on each access, so changing that list leaves the Reading alone.
    py::class_<glyphon::candidate>(m, "Candidate",
                                   "One sample tried against the input: its character, its block and its\n"
                                   "nine deformation energies.")
        .def_property_readonly(
            "character", [](const glyphon::candidate& k) { return std::string(1, k.character); },
            "The sample's character (one of glyphon.characters).")
        .def_readonly("block", &glyphon::candidate::block,
                      "The block of the sample file the sample comes from, from 0.")
        .def_property_readonly(
            "energies", &energies_of,
            "Nine energies, lower is better: global, local and topology, each as the mean over all\n"
            "terms, over the top third and over the top tenth. 10000.0 in all nine for a sample whose\n"
            "point count does not fit the input's (not matched).")
        .def(py::pickle(
            [](const glyphon::candidate& k) {
                // The same three values, in the same order, that reading_state writes for each
                // candidate; candidate_of reads both.
                return py::make_tuple(std::string(1, k.character), k.block, energies_of(k));
            },
            [](py::tuple t) { return candidate_of(t); }))
        .def("__eq__", [](const glyphon::candidate& a, const glyphon::candidate& b) {
            // Bytewise on the energies, as in same_reading, so a Candidate compares alike alone
            // and inside a Reading.
            return a.character == b.character && a.block == b.block && memcmp(a.energy, b.energy, sizeof a.energy) == 0;
        }, py::is_operator(), "Equal when the character, the block and every energy are.")
        .def("__repr__", [](const glyphon::candidate& k) {
            return "Candidate(character=" + quoted(std::string(1, k.character)) + ", block=" + std::to_string(k.block) +
                   ", energies=" + py::repr(energies_of(k)).cast<std::string>() + ")";
        }, "The character, the block and the nine energies.");

    // Its properties have no setters, so a Reading cannot be altered from Python. Those that
    // depend on a successful reading go through best_of and three, which give '' and () when
    // nothing was read.
    py::class_<reading>(m, "Reading", "The answer of one reading.")
        .def_property_readonly(
            "stream_index", [](const reading& x) { return x.r.stream_index; },
            "The image's place in the stream (read_chunk, read_stream), from 0; -1 for an image read alone.")
        .def_property_readonly(
            "image_number", [](const reading& x) { return x.r.image_number; },
            "Read in a stream: the image's number among the images with ink (glyphon-batch's\n"
            "\"image K\"); -1 for an image without ink, or one read alone.")
        .def_property_readonly("read", [](const reading& x) { return x.r.read; },
                               "False when there was nothing to read (no ink, or too little).")
        .def_property_readonly("best", [](const reading& x) { return best_of(x.r); },
                               "The three best characters, best first, as one str; '' when nothing was read.")
        .def_property_readonly(
            "rank_sums", [](const reading& x) { return three(x.r, x.r.rank_sum); },
            "The three characters' weighted rank sums over all candidates (lower is better); () when\n"
            "nothing was read.")
        .def_property_readonly(
            "blocks", [](const reading& x) { return three(x.r, x.r.block); },
            "The block of the sample behind each of the three characters; () when nothing was read.")
        .def_property_readonly("blocks_matched", [](const reading& x) { return x.r.blocks; },
                               "Read in a stream: the blocks of the set matched (0 otherwise).")
        .def_property_readonly("input_points", [](const reading& x) { return x.r.input_points; },
                               "Points the input was thinned into.")
        .def_property_readonly("relative_size", [](const reading& x) { return x.r.relative_size; },
                               "The ink's size relative to the writer's, when the case rule had one (0: none).")
        .def_property_readonly(
            "candidates", [](const reading& x) { return py::cast(x.r.candidates); },
            "With energies=True: every candidate matched (Candidate), block by block, 62 a block in\n"
            "character order (those the shortlist left unmatched left out); otherwise [].")
        .def(py::pickle(&reading_state, [](py::tuple t) { return reading_of(t); }))
        .def("__eq__", [](const reading& a, const reading& b) { return same_reading(a.r, b.r); },
             py::is_operator(), "Equal when every field is, the candidates' energies included.")
        .def("__repr__", &reading_repr, "The fields, and the number of candidates when there are any.");

    // The defaults below are Python objects because the constructor takes handles, so a default
    // passes the same checks as a value the caller gives. The defaults also appear in the text of
    // this docstring and in that of __init__, and a change has to be made in all three places.
    py::class_<python_reader>(m, "Recogniser", R"(A reader of handprinted characters over one sample set.

Recogniser(samples, *, seed=1, threads=1, blocks=0, energies=False, vote=None, shortlist=None,
           accurate=False, params=None, writer_size=0)

samples     the path of a sample file (str or os.PathLike), or its bytes (bytes, bytearray,
            memoryview): per character a signed 32-bit little-endian point count and that many
            row, column pairs on a 300 x 300 grid, in the order of glyphon.characters; blocks
            of 62 records one after another.
seed        seed of the training's random presentation order (0 to 2**32 - 1); every reading
            of one image starts from it, so the same input always reads the same; a stream read
            with read_stream starts from it and goes on as glyphon-batch --seed does.
threads     threads that match one input's candidates side by side (the answer is the same for
            any number; read_stream reads on one).
blocks      blocks of the set matched per input, all their candidates ranked together; 0: every
            whole block (glyphon-batch --prototypes).
energies    whether readings list every candidate's energies (Reading.candidates) unless the
            call says otherwise.
vote        the K best ranked candidates vote for the three best (glyphon-batch --vote K);
            None: 1, or with accurate=True the parameter file's.
shortlist   two stages: of the blocks after the first 4 only the N best characters' candidates
            are matched (--shortlist N, 0 or 3 to 62); None: 0, or the parameter file's.
accurate    glyphon-batch --accurate: the vote and shortlist of the parameter file beside the
            sample file (FILE.params for FILE.pos), and its case rule for read_strokes with a
            writer_size and for read_stream with relative_sizes.
params      the parameter file's path or bytes, instead of the one beside the sample file
            (needed with accurate=True when samples are bytes); its case rule serves as above.
writer_size the writer's median ink size in the strokes' units (0: unknown); with a parameter
            file read_strokes applies its case rule.

Raises glyphon.SampleFileError, with the one line that says why, for a sample file that cannot
be read or that holds fewer whole blocks than asked for; glyphon.ParameterFileError for a
parameter file; ValueError for a setting out of range. A Recogniser reads one input at a time
(a second thread waits); it is large (about 60 MB of address space for each thread), so make
one and keep it.)")
        .def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle, py::handle, py::handle,
                      py::handle, py::handle, py::handle>(),
             py::arg("samples"), py::kw_only(), py::arg("seed") = py::int_(1), py::arg("threads") = py::int_(1),
             py::arg("blocks") = py::int_(0), py::arg("energies") = py::bool_(false),
             py::arg("vote") = py::none(), py::arg("shortlist") = py::none(),
             py::arg("accurate") = py::bool_(false), py::arg("params") = py::none(),
             py::arg("writer_size") = py::int_(0),
             "Recogniser(samples, *, seed=1, threads=1, blocks=0, energies=False, vote=None, "
             "shortlist=None, accurate=False, params=None, writer_size=0): see the class.")
        .def("survey", &python_reader::survey, py::arg("data"),
             R"(survey(data) -> (points, draws)

For every whole image of data (bytes of an image stream, 1800 bytes an image) its input points
(0: an image without ink, which a stream reading skips) and the generator draws its reading
takes, told by thinning it, without matching. Image k of the stream is at the position
(k, images with ink among points[:k], sum(draws[:k])): read_chunk reads on from there.)")
        .def("read_chunk", &python_reader::read_chunk, py::arg("data"), py::arg("at") = py::make_tuple(0, 0, 0),
             py::kw_only(), py::arg("relative_sizes") = py::none(), py::arg("energies") = py::none(),
             R"(read_chunk(data, at=(0, 0, 0), *, relative_sizes=None, energies=None) -> [Reading]

Reads the whole images of data as a chunk of a stream that starts at position at = (image,
number, draws): the chunk's first image's place in the stream, the images with ink before it
and the generator draws they take (survey). The readings are those of glyphon-batch --seed S
over the whole stream, however it is cut into chunks and wherever they are read. One Reading
per image (read False for an image without ink), with stream_index and image_number.
relative_sizes: one per image (ink size / the writer's median, 0 unknown) for the parameter
file's case rule.)")
        .def("ink_size", &python_reader::ink_size, py::arg("width"), py::arg("height"),
             "ink_size(width, height): the size the case rule compares (the height, or the larger side).")
        .def("read_image", &python_reader::read_pixels, py::arg("image"), py::kw_only(),
             py::arg("energies") = py::none(),
             R"(read_image(image, *, energies=None) -> Reading

Reads a 120 x 120 image: a NumPy array (or any two-dimensional buffer) of booleans,
integers or floats, or nested sequences (120 rows of 120 values), row by row from the top,
every value 0 or 1 (False or True), 1 = ink. Another shape raises ValueError naming it, another
value ValueError naming the pixel. energies=True or False overrides the Recogniser's setting
for this reading. Returns a Reading.)")
        .def("read_stream_image", &python_reader::read_bits, py::arg("data"), py::kw_only(),
             py::arg("energies") = py::none(),
             R"(read_stream_image(data, *, energies=None) -> Reading

Reads one image in stream layout, as image files hold them back to back: 1800 bytes
(bytes, bytearray, memoryview), 15 bytes a row, top row first, the most significant bit the
leftmost pixel, 1 = ink. Another length raises ValueError. Returns a Reading.)")
        .def("read_strokes", &python_reader::read_strokes, py::arg("strokes"), py::kw_only(),
             py::arg("energies") = py::none(),
             R"(read_strokes(strokes, *, energies=None) -> Reading

Reads pen strokes: a sequence of strokes, each a sequence of (x, y) points (x
rightwards, y downwards, in any unit). They are drawn into an image as glyphon-stream and
glyphon-pad draw them: a round pen of 7 pixels, the larger side scaled to 80 pixels, centred.
A point that is not finite or lies beyond 1e6 raises ValueError naming it. Returns a Reading.)")
        .def_property_readonly("seed", &python_reader::seed, "The seed every reading starts from.")
        .def_property_readonly("threads", &python_reader::threads,
                               "Threads that match one input's candidates.")
        .def_property_readonly("blocks", &python_reader::blocks,
                               "Blocks matched per input as asked for (0: every whole block).")
        .def_property_readonly("vote", &python_reader::vote, "K of the vote (1: none).")
        .def_property_readonly("shortlist", &python_reader::shortlist, "N of the shortlist (0: none).")
        .def_property_readonly("accurate", &python_reader::accurate, "Whether made with accurate=True.")
        .def_property_readonly("case_rule", &python_reader::case_rule,
                               "Whether a parameter file's case rule is at hand.")
        .def_property_readonly("writer_size", &python_reader::writer_size, "The writer's median ink size (0: unknown).")
        .def_property_readonly("blocks_matched", &python_reader::blocks_matched,
                               "The blocks a reading matches (those asked for, or every whole block).")
        .def_property_readonly("energies", &python_reader::energies,
                               "Whether readings list every candidate's energies by default.")
        .def_property_readonly("whole_blocks", &python_reader::whole_blocks,
                               "Whole blocks of 62 records in the sample set.")
        .def_property_readonly("records", &python_reader::records, "Records read from the sample set.")
        .def_property_readonly("warning", &python_reader::warning,
                               "The warning line about a set whose whole blocks end at an unsound record\n"
                               "(\"warning: bad sample file ...\"; '' when the set is sound).")
        .def("__repr__", [](const python_reader& r) {
            // Shows blocks as asked for beside the whole blocks found, so a default reader over a
            // set of four blocks prints blocks=0 and whole_blocks=4.
            return "Recogniser(seed=" + std::to_string(r.seed()) +
                   ", threads=" + std::to_string(r.threads()) + ", blocks=" + std::to_string(r.blocks()) +
                   ", energies=" + (r.energies() ? "True" : "False") +
                   ", whole_blocks=" + std::to_string(r.whole_blocks()) + ")";
        }, "The settings and the whole blocks of the sample set.");
}
