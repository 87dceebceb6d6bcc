"""Result objects: dictionaries whose keys are also attributes."""


class Bunch(dict):
    """A dictionary whose keys can be read as attributes, as SciPy's results.

    Examples
    --------
    >>> b = Bunch(success=True, status=0)
    >>> b.success, b["status"]
    (True, 0)
    """

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError:
            raise AttributeError(name) from None

    def __setattr__(self, name, value):
        self[name] = value

    def __dir__(self):
        return list(self.keys()) + list(super().__dir__())

    def __repr__(self):
        if not self:
            return type(self).__name__ + "()"
        width = max(len(k) for k in self) + 1
        lines = []
        for key, value in self.items():
            shape = getattr(value, "shape", None)
            if isinstance(value, list) and len(value) > 3:
                text = f"[... {len(value)} items]"
            elif shape is not None and getattr(value, "size", 0) > 12:
                text = f"array of shape {shape}, {value.dtype}"
            else:
                text = repr(value)
            lines.append(key.rjust(width) + ": " + text.replace("\n", "\n" + " " * (width + 2)))
        return "\n".join(lines)
