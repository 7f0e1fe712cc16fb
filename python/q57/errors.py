"""The one exception of the q57 module."""


class Error(Exception):
    """A failure of the suite's code, as one of its programs would end.

    status  -- the exit status the program would end with (0 to 255)
    message -- every line the program would print on its error stream:
               the message, and after a failed connect one line per port
               that was probed, saying why it gave no instrument
    """

    def __init__(self, status, message):
        super().__init__(message.rstrip("\n"))
        self.status = status
        self.message = message
