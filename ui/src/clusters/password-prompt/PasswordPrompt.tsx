import { useEffect, useRef, useState } from "react";
import { KeyRound } from "lucide-react";
import { Button } from "@/components/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/dialog";
import { TextField } from "../editor/TextField";
import { usePasswordRequest } from "./password-prompt";

/** Asks for the password of a SASL cluster that has none stored; mounted once by the main layout. */
export function PasswordPrompt() {
  const request = usePasswordRequest();
  const [password, setPassword] = useState("");
  // The request stays while the dialog fades out, so its text does not change.
  const shown = useRef(request);
  if (request) shown.current = request;

  useEffect(() => {
    // Each request starts empty, and a typed password does not outlive its request.
    setPassword("");
  }, [request]);

  const cancel = () => request?.answer(null);
  const connect = () => {
    if (request && password !== "") request.answer(password);
  };

  return (
    <Dialog open={request !== null} onOpenChange={(open) => !open && cancel()}>
      <DialogContent className="sm:max-w-md">
        <form
          className="grid gap-4"
          onSubmit={(event) => {
            event.preventDefault();
            connect();
          }}
        >
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              <KeyRound className="size-5" aria-hidden="true" />
              Password for &quot;{shown.current?.clusterName}&quot;
            </DialogTitle>
            <DialogDescription>
              The password of {shown.current?.username || "the user"} is used for this connection only and is not stored.
            </DialogDescription>
          </DialogHeader>
          <TextField
            id="connect-password"
            label="Password"
            type="password"
            placeholder="Enter password"
            autoComplete="current-password"
            autoFocus
            value={password}
            onValueChange={setPassword}
          />
          <DialogFooter>
            <Button type="button" variant="outline" onClick={cancel}>
              Cancel
            </Button>
            <Button type="submit" disabled={password === ""}>
              Connect
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
