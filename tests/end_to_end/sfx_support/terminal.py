"""A program run on a pseudo-terminal, for the Linux stub's console."""

import os
import pty
import select
import signal
import time


class Terminal:
    """A program run on a pseudo-terminal of its own (its controlling
    terminal, so Ctrl-C typed there interrupts it), in the environment env
    (by default this one)."""

    def __init__(self, program, args, cwd, env=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                os.execve(program, [program] + list(args), os.environ if env is None else env)
            finally:
                os._exit(127)
        self.output = b""
        self.code = None

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # the program has ended and closed the terminal
            return None
        if not data:
            return None
        self.output += data
        return True

    def expect(self, text, timeout=60, times=1):
        """Waits until text has been shown (that many times); returns
        everything shown so far."""
        deadline = time.time() + timeout
        while self.output.count(text.encode()) < times:
            if time.time() > deadline or self._read(max(deadline - time.time(), 0)) is None:
                raise AssertionError("%r not shown; the terminal shows %r" % (text, self.output[-2000:]))
        return self.output

    def send(self, text):
        os.write(self.fd, text.encode())

    def wait(self, timeout=120):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self._read(0.1) is None:
                break
        while time.time() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                assert os.WIFEXITED(status), "ended by signal %d" % os.WTERMSIG(status)
                self.code = os.WEXITSTATUS(status)
                os.close(self.fd)
                return self.code
            time.sleep(0.05)
        os.kill(self.pid, signal.SIGKILL)
        raise AssertionError("the program did not end; it shows %r" % self.output[-2000:])
