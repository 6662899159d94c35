# Lays out the entries of a generated C++ table, a fixed number to a line.


def table_rows(cells, per_row):
    """The lines of a table's body: the cells (texts such as "{0x41, 0x5A},") indented
    and joined `per_row` to a line."""
    return ["    " + " ".join(cells[i:i + per_row]) for i in range(0, len(cells), per_row)]
