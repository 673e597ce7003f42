#pragma once
#include <QVarLengthArray>
#include <QVector>
#include <cmath>
#include <vector>

namespace orvanta {

// Read-only view of the readings history: `rows` sweeps of `cols` levels in
// dBm, row 0 the sweep in progress, NaN for no data. It does not own the
// levels; the buffers it points at must outlive it (it is made for one call).
class HistoryView {
public:
    HistoryView() = default;
    // Row-major block of rows × cols doubles.
    HistoryView(const double *data, int rows, int cols) : cols_(cols) {
        for (int r = 0; r < rows; ++r) rows_.append(data + qsizetype(r) * cols);
    }
    // Keeps a (cheap, implicitly shared) reference to the vector, so the view
    // stays valid after the caller's vector changes or goes: see retained().
    HistoryView(const QVector<double> &rowMajor, int rows, int cols) : keep_(rowMajor), cols_(cols) {
        for (int r = 0; r < rows; ++r) rows_.append(keep_.constData() + qsizetype(r) * cols);
    }
    // One vector per row; rows shorter than the first are not expected. Keeps
    // (cheap, implicitly shared) references to the rows, so the view stays
    // valid after the caller's list goes: the sweep engine's shared rows are
    // handed over this way without a copy of their levels.
    explicit HistoryView(const QVector<QVector<double>> &rowList) : keepRows_(rowList) {
        cols_ = keepRows_.isEmpty() ? 0 : keepRows_.first().size();
        for (const auto &r : keepRows_) rows_.append(r.constData());
    }
    explicit HistoryView(const std::vector<std::vector<double>> &rowList) {
        cols_ = rowList.empty() ? 0 : int(rowList.front().size());
        for (const auto &r : rowList) rows_.append(r.data());
    }

    int rows() const { return rows_.size(); }
    int cols() const { return cols_; }
    bool isEmpty() const { return rows_.isEmpty() || cols_ == 0; }
    const double *row(int r) const { return rows_[r]; }
    double at(int r, int c) const { return rows_[r][c]; }
    QVector<double> rowVector(int r) const {
        QVector<double> v(cols_);
        std::copy(rows_[r], rows_[r] + cols_, v.begin());
        return v;
    }

    // A view that may be kept beyond the call: this one when it holds its
    // data, otherwise a copy of the levels.
    HistoryView retained() const {
        if (!keep_.isEmpty() || !keepRows_.isEmpty() || isEmpty()) return *this;
        QVector<double> flat(rows() * cols_);
        for (int r = 0; r < rows(); ++r) std::copy(row(r), row(r) + cols_, flat.begin() + qsizetype(r) * cols_);
        return HistoryView(flat, rows(), cols_);
    }

private:
    QVector<double> keep_;
    QVector<QVector<double>> keepRows_;
    QVarLengthArray<const double *, 64> rows_;
    int cols_ = 0;
};

}  // namespace orvanta
