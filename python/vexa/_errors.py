"""The exceptions of the package."""


class VexaError(RuntimeError):
    """A run could not be made or ended with an error.

    The message is what vexa-batch printed. Attributes: `returncode` (of
    vexa-batch, or None), `stderr` (its error output), `result` (the part of
    the run recorded before the error, a Result whose `success` is False,
    or None), `workdir` (the folder kept with the run's files, or None).
    """

    def __init__(self, message, returncode=None, stderr="", result=None, workdir=None):
        super().__init__(message)
        self.returncode = returncode
        self.stderr = stderr
        self.result = result
        self.workdir = workdir


class VexaTimeout(VexaError, TimeoutError):
    """vexa-batch did not finish within the time allowed and was ended."""
